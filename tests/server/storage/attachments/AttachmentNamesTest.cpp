// The stored-name form: what a client may name a stored attachment, and what it may fetch.
#include <gtest/gtest.h>

#include "server/storage/attachments/AttachmentNames.h"

using namespace qv::server;

namespace {
// Groups of 8, 4, 4, 4 and 12 hex digits inside braces, 38 characters in all; the refused names
// further down differ from it by one detail each.
const std::string kGuid = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
}

TEST(AttachmentNames, OnlyAGuidInBracesWithAnOptionalPlainExtension) {
    struct Case {
        std::string name;
        bool ok;
    };
    // An extension may have 20 characters but not 21, may hold a blank or a letter outside ASCII,
    // and may not be empty or hold a second dot, a slash, a backslash, a colon or a control
    // character. The case with a NUL gives its length, as the text would otherwise end there.
    const std::vector<Case> cases = {
        {kGuid + ".jpg", true},
        {kGuid, true},
        {"{6f9619ff-8b86-d011-b42d-00c04fc964ff}.png", true},
        {kGuid + ".12345678901234567890", true},
        {kGuid + ".tar gz", true},
        {kGuid + ".\xE5\x9B\xBE", true},
        {kGuid + ".123456789012345678901", false},
        {kGuid + ".", false},
        {kGuid + "..jpg", false},
        {kGuid + ".a.b", false},
        {kGuid + ".j/g", false},
        {kGuid + ".j\\g", false},
        {kGuid + ".j:g", false},
        {kGuid + ".j\ng", false},
        {kGuid + std::string(".j\0g", 4), false},
        {kGuid + "jpg", false},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964F}.jpg", false},
        {"{6F9619FF8-B86-D011-B42D-00C04FC964FF}.jpg", false},
        {"{6F9619FG-8B86-D011-B42D-00C04FC964FF}.jpg", false},
        {"(6F9619FF-8B86-D011-B42D-00C04FC964FF).jpg", false},
        {"../" + kGuid + ".jpg", false},
        {"l_" + kGuid + ".jpg", false},
        {"", false},
        {"a.jpg", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAttachmentName(c.name), c.ok) << c.name;
}

TEST(AttachmentNames, FetchNamesMayCarryOneSmallerPicturePrefix) {
    struct Case {
        std::string text;
        bool ok;
        std::string stored, prefix;
    };
    // One l_ or s_ in lower case is taken off and the rest must be a stored name by itself: "l_s_"
    // leaves "s_{...}", which is refused.
    const std::vector<Case> cases = {
        {kGuid + ".jpg", true, kGuid + ".jpg", ""},
        {"l_" + kGuid + ".jpg", true, kGuid + ".jpg", "l_"},
        {"s_" + kGuid, true, kGuid, "s_"},
        {"l_s_" + kGuid + ".jpg", false, "", ""},
        {"L_" + kGuid + ".jpg", false, "", ""},
        {"m_" + kGuid + ".jpg", false, "", ""},
        {"l_../" + kGuid + ".jpg", false, "", ""},
        {"l_", false, "", ""},
    };
    for (const Case& c : cases) {
        FetchName n;
        ASSERT_EQ(ParseFetchName(c.text, &n), c.ok) << c.text;
        // The parts are compared only for accepted names; after a refusal their content is not
        // looked at.
        if (c.ok) {
            EXPECT_EQ(n.stored, c.stored);
            EXPECT_EQ(n.prefix, c.prefix);
        }
    }
}
