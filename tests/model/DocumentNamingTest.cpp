#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "model/DocumentNaming.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(DocumentNaming, SavedTrackFileNames) {
    struct Case {
        std::optional<std::string> name, author;
        std::string fileName;
    };
    const std::vector<Case> cases{
        {"Song?/1", "Me", "Song1-Me.kvd"},
        // The nine reserved characters are dropped, not replaced; everything else stays.
        {"a/b\\c?d%e*f|g\"h<i>j", "k:l", "abcdefghij-k:l.kvd"},
        {"Blues in A", "Zoë Ångström", "Blues in A-Zoë Ångström.kvd"},
        {"Drums 🥁", "\xEE\x80\x80", "Drums 🥁-\xEE\x80\x80.kvd"},  // private use is defined
        {"e\xCC\x81t\xC3\xA9", "x", "e\xCC\x81t\xC3\xA9-x.kvd"},        // combining and composed
        // Unassigned code points (U+0378, U+E0080) and non-characters (U+FDD0, U+FFFE,
        // U+1FFFF, U+10FFFF) are removed.
        {"A\xCD\xB8"
         "B\xF3\xA0\x82\x80"
         "C",
         "\xEF\xB7\x90"
         "D\xEF\xBF\xBE",
         "ABC-D.kvd"},
        {"\xF0\x9F\xBF\xBF"
         "E\xF4\x8F\xBF\xBF",
         "F", "E-F.kvd"},
        // Bytes that are not UTF-8 are removed: a stray byte, a lone continuation, an encoded
        // surrogate and an overlong slash, which must not turn into a real one.
        {"G\xFF"
         "H\x80",
         "I\xED\xA0\x80"
         "J\xC0\xAF"
         "K",
         "GH-IJK.kvd"},
        {"nul"s + '\0' + "led", "M", "nulled-M.kvd"},
        // Names that would leave the folder or hide the file stay a visible name inside it.
        {"../../etc/passwd", "x", "etcpasswd-x.kvd"},
        {"..", "..", "-...kvd"},
        {".hidden", "me", "hidden-me.kvd"},
        {"/", "/", "-.kvd"},
        {"", "", "-.kvd"},
        {std::nullopt, std::nullopt, "-.kvd"},
        {std::nullopt, "Me", "-Me.kvd"},
    };
    const fs::path folder = "/data/Docu\xCD\xB8ments";  // the folder is never cleaned
    for (const Case& c : cases) {
        const std::string fileName = documentnaming::savedTrackFileName(c.name, c.author);
        EXPECT_EQ(fileName, c.fileName)
            << c.name.value_or("(none)") << " by " << c.author.value_or("(none)");
        const fs::path path = documentnaming::savedTrackPath(folder, c.name, c.author);
        EXPECT_EQ(path.parent_path(), folder) << path;
        EXPECT_EQ(path.filename().string(), fileName);
        EXPECT_NE(fileName.front(), '.');
    }
}

// A title of any length gives a name a file system takes (255 bytes), cut between characters:
// the title goes first, then the author; the extension always stays.
TEST(DocumentNaming, LongTitlesAreShortenedToAFileName) {
    const std::string x10000(10000, 'x');
    std::string e5000;
    for (int i = 0; i < 5000; ++i) e5000 += "\xC3\xA9";  // é, two bytes
    struct Case {
        const char* what;
        std::string name, author;
        std::string fileName;
    };
    const std::vector<Case> cases{
        {"title cut", x10000, "Me", std::string(248, 'x') + "-Me.kvd"},
        {"title cut between characters", e5000, "Me", e5000.substr(0, 248) + "-Me.kvd"},
        {"odd room", "y" + e5000, "Me", "y" + e5000.substr(0, 246) + "-Me.kvd"},
        {"author cut too", "Song", x10000, "-" + std::string(250, 'x') + ".kvd"},
        {"just fits", std::string(245, 'z'), "Me", std::string(245, 'z') + "-Me.kvd"},
    };
    for (const Case& c : cases) {
        const std::string fileName = documentnaming::savedTrackFileName(c.name, c.author);
        EXPECT_EQ(fileName, c.fileName) << c.what;
        EXPECT_LE(fileName.size(), documentnaming::kMaxFileNameBytes) << c.what;
    }
}

TEST(DocumentNaming, ControlCharactersAndFittingText) {
    EXPECT_EQ(documentnaming::removeControlCharacters("a"s + '\0' +
                                                      "b\x1b[1m\r\n\t\x7f"
                                                      "\xC2\x9B\xC2\xA0\xC3\xA9"),
              "ab[1m\xC2\xA0\xC3\xA9");  // C1 goes; no-break space and é stay
    EXPECT_EQ(documentnaming::fitToBytes("abc", 5), "abc");
    EXPECT_EQ(documentnaming::fitToBytes("a\xC3\xA9", 2), "a");
    EXPECT_EQ(documentnaming::fitToBytes("a\xF0\x9F\xA5\x81"
                                         "b",
                                         4),
              "a");
    EXPECT_EQ(documentnaming::fitToBytes("a\xF0\x9F\xA5\x81"
                                         "b",
                                         5),
              "a\xF0\x9F\xA5\x81");
    EXPECT_EQ(documentnaming::fitToBytes("abc", 0), "");
}

TEST(DocumentNaming, LooseMatchingAndCaselessOrder) {
    struct Match {
        const char* text;
        bool contains;
    };
    for (const Match& m :
         {Match{"song.kvd", true}, Match{"SONG.KVD", true}, Match{"notes-Kvd.txt", true},
          Match{"k\xCC\x87v\xC3\xB0"
                "d",
                false},
          Match{"\xE1\xB8\xB3v\xE1\xB8\x8B.x", true},  // ḳvḋ
          Match{"k v d", false}, Match{"kv.d", false}, Match{"", false}}) {
        EXPECT_EQ(documentnaming::containsLoosely(m.text, "kvd"), m.contains) << m.text;
    }

    std::vector<std::string> names{"b.kvd", "Ä.kvd", "B.kvd", "a.kvd", "_x.kvd", "A.kvd", "c"};
    std::sort(names.begin(), names.end(), documentnaming::lessIgnoringCase);
    EXPECT_EQ(names, (std::vector<std::string>{"_x.kvd", "A.kvd", "a.kvd", "B.kvd", "b.kvd", "c",
                                               "Ä.kvd"}));
}

}  // namespace
}  // namespace korvane
