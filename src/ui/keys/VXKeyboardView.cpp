/*
 * Builds a fixed, non-interactive piano strip from key images scaled by the given factor. The
 * seven naturals are laid edge to edge, then each sharp is centred on the right edge of the
 * natural at the same index and drawn above it. Every key view stores its number in a "keyNumber"
 * property, which keyNumber reads back. The strip is as wide as the naturals together and as tall
 * as the tallest natural.
 */
#include "ui/keys/VXKeyboardView.h"

#include "ui/base/LayoutEngine.h"
#include "ui/base/VXImageCache.h"
#include "ui/base/VXImageView.h"
#include "ui/keys/KeysResources.h"

namespace korvane {
namespace {

struct Key {
    const char* image;
    int number;
};

// Naturals left to right, and the sharp that sits on each one's right edge (none after E, B).
constexpr Key kNaturals[] = {{"PianoCKey.png", 2}, {"PianoDKey.png", 5},  {"PianoEKey.png", 7},
                             {"PianoFKey.png", 8}, {"PianoGKey.png", 10}, {"PianoAKey.png", 0},
                             {"PianoBKey.png", 1}};
constexpr Key kSharps[] = {
    {"PianoCSharpKey.png", 4},  {"PianoDSharpKey.png", 6}, {nullptr, -1}, {"PianoFSharpKey.png", 9},
    {"PianoGSharpKey.png", 11}, {"PianoASharpKey.png", 3}, {nullptr, -1}};

}  // namespace

VXKeyboardView::VXKeyboardView(double scale, QWidget* parent) : VXView(parent) {
    initKeysResources();
    setUserInteractionEnabled(false);
    auto& images = VXImageCache::instance();
    double x = 0.0;
    double height = 0.0;
    std::vector<double> rightEdges;
    for (const Key& key : kNaturals) {
        auto* view = new VXImageView(QString::fromLatin1(key.image), this);
        const QSizeF size = images.sizeOfImageNamed(view->imageName()) * scale;
        view->setFrame(QRectF(QPointF(x, 0), size));
        view->setProperty("keyNumber", key.number);
        m_keys.push_back(view);
        x += size.width();
        height = std::max(height, size.height());
        rightEdges.push_back(x);
    }
    const double raise = LayoutEngine::pick(2, 0);
    for (std::size_t i = 0; i < std::size(kSharps); ++i) {
        if (!kSharps[i].image) continue;
        auto* view = new VXImageView(QString::fromLatin1(kSharps[i].image), this);
        const QSizeF size = images.sizeOfImageNamed(view->imageName()) * scale;
        // A natural 40 wide followed by a sharp 24 wide puts the sharp at x 28, straddling the
        // joint. With a nonzero raise, the sharp's top lies above the strip's own top edge.
        view->setFrame(QRectF(QPointF(rightEdges[i] - size.width() / 2.0, -raise), size));
        view->setProperty("keyNumber", kSharps[i].number);
        view->raise();
        m_keys.push_back(view);
    }
    resize(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(height)));
}

int VXKeyboardView::keyNumber(const VXImageView* key) {
    // A view without the property reads as 0, because an invalid QVariant converts to 0; only a
    // null pointer gives -1.
    return key ? key->property("keyNumber").toInt() : -1;
}

}  // namespace korvane
