/*
 * Converts a value tree into a libplist node tree and saves it as an XML property list. convert
 * recurses through the tree, building dictionaries and arrays from their converted children, and
 * the whole conversion fails on the first item a property list cannot hold. writeXmlPropertyList
 * serialises the root with plist_to_xml and passes the text to atomicfile::write. Each node stays
 * in a unique_ptr until it is attached to its parent, so a failure at any depth frees the partial
 * tree.
 */
#include "PlistWriter.h"

#include <plist/plist.h>

#include <memory>

#include "model/AtomicFile.h"

namespace korvane {
namespace {

// Deleter, so a node that is not yet attached to a parent is released with plist_free when its
// owner goes out of scope.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistFree>;

struct XmlFree {
    void operator()(char* xml) const { plist_to_xml_free(xml); }
};

// Null when the tree holds something a plist cannot say (null, negative integers).
PlistNode convert(const Value& value, std::string* error) {
    switch (value.type()) {
        case Value::value_t::object: {
            PlistNode dict(plist_new_dict());
            for (const auto& [key, item] : value.items()) {
                PlistNode child = convert(item, error);
                // Returning here destroys `dict`, and plist_free on it also frees the children
                // already attached.
                if (!child) return nullptr;
                // release() hands the child to the dictionary, which frees it together with
                // itself.
                plist_dict_set_item(dict.get(), key.c_str(), child.release());
            }
            return dict;
        }
        case Value::value_t::array: {
            PlistNode array(plist_new_array());
            for (const auto& item : value) {
                PlistNode child = convert(item, error);
                if (!child) return nullptr;
                plist_array_append_item(array.get(), child.release());
            }
            return array;
        }
        case Value::value_t::string:
            return PlistNode(plist_new_string(value.get<std::string>().c_str()));
        case Value::value_t::boolean:
            return PlistNode(plist_new_bool(value.get<bool>() ? 1 : 0));
        case Value::value_t::number_unsigned:
            return PlistNode(plist_new_uint(value.get<std::uint64_t>()));
        case Value::value_t::number_integer:
            // Signed integers that are not negative become unsigned plist integers; -3 falls
            // through to the error below.
            if (value.get<std::int64_t>() >= 0) {
                return PlistNode(
                    plist_new_uint(static_cast<std::uint64_t>(value.get<std::int64_t>())));
            }
            break;
        case Value::value_t::number_float:
            return PlistNode(plist_new_real(value.get<double>()));
        default:
            break;
    }
    if (error) *error = "a property list cannot hold " + value.dump();
    return nullptr;
}

}  // namespace

bool writeXmlPropertyList(const Value& value, const std::filesystem::path& file,
                          std::string* error) {
    PlistNode root = convert(value, error);
    if (!root) return false;
    char* raw = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &raw, &length);
    // libplist allocates the XML buffer, and it must be released with plist_to_xml_free; a null
    // buffer means serialisation failed.
    std::unique_ptr<char, XmlFree> xml(raw);
    if (!xml) {
        if (error) *error = file.string() + ": the property list could not be written as XML";
        return false;
    }
    if (!atomicfile::write(file, std::string_view(xml.get(), length))) {
        if (error) *error = file.string() + ": cannot be written";
        return false;
    }
    return true;
}

}  // namespace korvane
