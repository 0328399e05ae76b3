// The same documents through every place that opens one: the application's open, the restore of
// the autosave, a hand-over from another application, the share sheet's rendering and the
// command line's check, render and play. Each takes a document with the same style, blocks,
// speed and loop, or refuses it; a refused open changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RenderCommandContent.h"
#include "engine/EngineTestRig.h"
#include "model/SessionLoader.h"
#include "model/VXStyle.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "service/VXBackingTrackService.h"

namespace korvane::test {
namespace {

namespace fs = std::filesystem;

struct Taken {
    std::uint64_t style = 0;
    std::vector<std::uint32_t> beats;
    double speed = 1.0;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    bool operator==(const Taken&) const = default;
};

void PrintTo(const Taken& taken, std::ostream* os) {
    *os << "style " << taken.style << ", beats";
    for (std::uint32_t beats : taken.beats) *os << ' ' << beats;
    *os << ", speed " << taken.speed << ", loop " << taken.loopStart << '-' << taken.loopEnd;
}

struct DocumentCase {
    const char* name;
    std::string text;
    std::optional<Taken> taken;  // nothing: refused everywhere
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

std::string spacers(int count) {
    std::string items;
    for (int i = 0; i < count; ++i)
        items += std::string(i == 0 ? "" : ",") + R"({"BlockType": 5, "BeatCount": 2147483648})";
    return items;
}

const std::vector<DocumentCase>& documentCases() {
    static const std::vector<DocumentCase> cases{
        {"Good",
         R"({"Genre": "Test Beat", "Style": 301, "PlaybackSpeed": 1.25, "LoopMarkerStart": 1,
             "LoopMarkerEnd": 3, "TrackItems": [{"BeatCount": 8}, {"BeatCount": 8},
                                                {"BeatCount": 8}, {"BeatCount": 8}]})",
         Taken{301, {8, 8, 8, 8}, 1.25, 1, 3}},
        // Style as text, a speed beyond the tempo range, an unknown key, a block of no beats
        // and markers that make no loop: each repaired with a note.
        {"Repaired",
         R"({"Style": "301", "PlaybackSpeed": 100, "LoopMarkerStart": 5, "LoopMarkerEnd": 2,
             "TrackItems": [{"Key": 1000, "BeatCount": 8}, {"BeatCount": 0},
                            {"BeatCount": 8}]})",
         Taken{301, {8, 8}, 1.5, 0, 4}},
        // The style decides, whatever genre the document names.
        {"AnotherGenresStyle",
         R"({"Genre": "Somewhere Else", "Style": 302, "PlaybackSpeed": 0.75,
             "TrackItems": [{"BeatCount": 6}, {"BeatCount": 6}]})",
         Taken{302, {6, 6}, 0.75, 0, 4}},
        {"UnknownStyle",
         R"({"Genre": "Test Beat", "Style": 999, "TrackItems": [{"BeatCount": 8}]})", std::nullopt},
        {"BeyondTheBounds", R"({"Style": 301, "TrackItems": [)" + spacers(200) + "]}",
         std::nullopt},
        {"NotJson", "{ torn", std::nullopt},
    };
    return cases;
}

Taken takenFrom(const VXBackingTrackService& service) {
    const Session& session = service.session();
    Taken taken;
    taken.style = session.style() != nullptr ? session.style()->number() : 0;
    for (const auto& item : session.track()->trackItems()) taken.beats.push_back(item->beatCount());
    taken.speed = session.speedFactor();
    taken.loopStart = session.loop().startBar;
    taken.loopEnd = session.loop().endBar;
    return taken;
}

class OneLoaderTest : public ::testing::Test, protected RenderCommandContent {
  protected:
    OneLoaderTest() : RenderCommandContent({1}, /*threeFourStyle=*/true) {
        rig.content.roots.createWritableFolders();
        service = makeService(*rig.engine);
    }

    ~OneLoaderTest() override {
        service.reset();
        rig.engine.reset();
    }

    std::unique_ptr<VXBackingTrackService> makeService(KVAudioEngine& engine) {
        return std::make_unique<VXBackingTrackService>(VXBackingTrackService::Collaborators{
            .engine = engine,
            .mainLoop = rig.loop,
            .roots = rig.content.roots,
            .notifications = rig.notifications,
            .catalogue = std::make_unique<GenreCatalogue>(rig.content.roots,
                                                          EngineContent::descriptor(), log),
            .log = &log,
        });
    }

    // A modified two-block track of the 3/4 style, at 0.9, looping bars 1 to 3.
    std::shared_ptr<VXTrack> startWithOwnTrack() {
        service->setCurrentStyle(service->styleByNumber(302));
        auto track = std::make_shared<VXTrack>();
        for (int i = 0; i < 2; ++i) track->addTrackItem(service->trackItemWithKey(1, 0, 6));
        service->setCurrentTrack(track);
        service->setSpeedFactor(0.9);
        service->setStartBar(1, 3);
        track->setTrackState(VXTrack::kTrackStateModified);
        return track;
    }

    // What each app entry point took, or nothing when it refused; a refusal must leave the own
    // track exactly as it was.
    void expectAppEntryPoint(const char* entry, const DocumentCase& c, bool opened) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(opened, c.taken.has_value());
        if (c.taken) {
            EXPECT_EQ(takenFrom(*service), *c.taken);
            EXPECT_FALSE(service->session().isModified());
            EXPECT_EQ(service->lastOpenError(), "");
        } else {
            EXPECT_EQ(service->session().track(), ownTrack);
            EXPECT_EQ(takenFrom(*service), (Taken{302, {6, 6}, 0.9, 1, 3}));
            EXPECT_TRUE(service->session().isModified());
            EXPECT_NE(service->lastOpenError().find("Song.kvd"), std::string::npos);
        }
    }

    EngineRig rig;
    std::ostringstream log;
    std::unique_ptr<VXBackingTrackService> service;
    std::shared_ptr<VXTrack> ownTrack;
};

TEST_F(OneLoaderTest, EveryEntryPointTakesOrRefusesADocumentAlike) {
    for (const DocumentCase& c : documentCases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = content.scratch.write("Song.kvd", c.text);

        // Opened in the application.
        ownTrack = startWithOwnTrack();
        expectAppEntryPoint("open", c, service->openTrack(path));

        // Handed over by another application, then confirmed.
        ownTrack = startWithOwnTrack();
        service->handOver(path);
        ASSERT_EQ(service->handedOverDocument(), path);
        expectAppEntryPoint("hand-over", c, service->openHandedOverDocument());
        EXPECT_FALSE(service->handedOverDocument());

        // Read by the share sheet to render it as it stands.
        {
            SCOPED_TRACE("share");
            const SessionLoader::Result shared =
                service->loader().load(path);
            ASSERT_EQ(static_cast<bool>(shared), c.taken.has_value());
            if (c.taken) {
                const Session& session = *shared.loaded->session;
                Taken taken{session.style()->number(),
                            {},
                            session.speedFactor(),
                            session.loop().startBar,
                            session.loop().endBar};
                for (const auto& item : session.track()->trackItems())
                    taken.beats.push_back(item->beatCount());
                EXPECT_EQ(taken, *c.taken);
            }
        }

        // Restored as the autosave at the next start: a refused one gives a new, saved track.
        {
            SCOPED_TRACE("restore");
            ASSERT_TRUE(service->documents().writeAutosave(c.text));
            auto engine = rig.makeEngine();
            auto restarted = makeService(*engine);
            restarted->initializeData();
            if (c.taken) {
                EXPECT_EQ(takenFrom(*restarted), *c.taken);
                EXPECT_TRUE(restarted->session().isModified());
            } else {
                EXPECT_EQ(takenFrom(*restarted), (Taken{301, {8}, 1.0, 0, 2}));
                EXPECT_FALSE(restarted->session().isModified());
            }
            restarted.reset();
            engine.reset();
            fs::remove(service->documents().autosavePath());
        }

        // The command line.
        const CliOutcome check = cli({"check", path.string(), "--json"});
        const Value report = Value::parse(check.out);
        std::string refusal;
        if (c.taken) {
            EXPECT_EQ(check.status, 0) << check.err;
            Taken taken{report["style"]["number"].get<std::uint64_t>(),
                        {},
                        report["speedPlayed"].get<double>(),
                        report["loopMarkers"]["startBar"].get<std::int64_t>(),
                        report["loopMarkers"]["endBar"].get<std::int64_t>()};
            for (const auto& block : report["blockList"])
                taken.beats.push_back(block["beats"].get<std::uint32_t>());
            EXPECT_EQ(taken, *c.taken);
        } else {
            EXPECT_EQ(check.status, 2) << check.err;
            EXPECT_FALSE(report["valid"].get<bool>());
            refusal = report["error"].get<std::string>();
        }
        const fs::path out = content.scratch / "Song.wav";
        const CliOutcome render = cli({"render", path.string(), "-o", out.string(), "--force"});
        EXPECT_EQ(render.status, c.taken ? 0 : 2) << render.err;
        EXPECT_EQ(fs::exists(out), c.taken.has_value());
        fs::remove(out);
        // Played from its last bar, so the playing is short.
        const std::string lastBar =
            c.taken ? std::to_string(c.taken->beats.size() * c.taken->beats.front() /
                                     (c.taken->style == 302 ? 3 : 4))
                    : "1";
        const CliOutcome play =
            cli({"play", path.string(), "--backend", "null", "--from", lastBar});
        EXPECT_EQ(play.status, c.taken ? 0 : 2) << play.err;
        // One wording for a refusal, whichever command meets it.
        if (!c.taken) {
            EXPECT_EQ(render.err, "korvane-cli render: " + refusal + "\n");
            EXPECT_EQ(play.err, "korvane-cli play: " + refusal + "\n");
        }
    }
}

}  // namespace
}  // namespace korvane::test
