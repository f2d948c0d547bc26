// Which staged names a disc can hold whole.
#include <gtest/gtest.h>

#include "platform/imapi/iso/storage_scan.h"

namespace {

TEST(JolietName, AcceptsWhatADiscCanHoldAndSaysWhatIsWrongWithTheRest) {
    struct Case {
        std::u16string name;
        bool accepted;
        const char* why;
    } cases[] = {
        {u"plain.txt", true, ""},
        {u".hidden", true, ""},
        {u"...", true, ""},
        {u".a", true, ""},
        {std::u16string(103, u'n'), true, ""},
        {u"", false, "not a usable name"},
        {u".", false, "not a usable name"},
        {u"..", false, "not a usable name"},
        {u"a/b", false, "cannot hold"},
        {u"tab\there", false, "cannot hold"},
        {std::u16string(104, u'n'), false, "name of 104 characters is longer than the 103"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(c.accepted, IsAcceptableJolietName(c.name.c_str(), &why)) << why;
        EXPECT_NE(std::string::npos, why.find(c.why)) << why;
    }
}

}  // namespace
