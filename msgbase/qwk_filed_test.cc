/*
 * Checks which source wins for each filed field, and when a section may be used at all. A table of
 * messages, sections and packet markings runs through QwkFiledFieldsOf, comparing the fields and
 * the number of reasons given. The conference check is tested apart, as QwkFiledFieldsOf does not
 * make it itself.
 */
#include "msgbase/qwk_filed.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace msgbase {
namespace {

// "Nils Öberg-Håkansson ..." with its 25th byte the first of "ö": the header's cut.
const std::string kLongUtf8 =
    "Nils \xC3\x96"
    "berg-H\xC3\xA5kansson S\xC3\xB6"
    "derstr\xC3\xB6m";
const std::string kCutUtf8 = kLongUtf8.substr(0, kQwkNameWidth);

// The header gets the name cut to its width while the message keeps it whole. The two are equal
// only for a name that fits, which is how HeaderField tells a header's field from a longer one of
// a kludge line.
QwkMessage Message(const std::string& from, std::vector<std::string> lines = {"hi"}) {
  QwkMessage message;
  message.header.from = from.substr(0, kQwkNameWidth);
  message.header.to = "All";
  message.header.subject = "Topic";
  message.header.conference = 7;
  message.from = from;
  message.to = "All";
  message.subject = "Topic";
  message.lines = std::move(lines);
  return message;
}

TEST(QwkFiledTest, SectionWinsHeaderFieldsLoseCutCharacters) {
  QwkHeaderFields utf8;
  utf8.utf8 = true;
  utf8.sender = kLongUtf8;
  utf8.subject = "Gr\xC3\xBC\xC3\x9F\x1B[2Je";  // an escape in a value is no escape
  utf8.message_id = "<1@x>";
  // The blanks make this an id the side file cannot hold, so it is dropped with one reason while
  // the Message-ID stays.
  utf8.in_reply_to = "<0 with blanks@x>";
  QwkHeaderFields plain;
  plain.to = "Bert Full Name Longer Than The Field";
  // Copied from the section above, so it brings the same subject and the same refused In-Reply-To.
  // Its row therefore expects two reasons: that id, and a text that is not UTF-8.
  QwkHeaderFields bad = utf8;
  // Valid UTF-8 in itself, but the row's body is not, so the name is filed in code page 437, where
  // the last letter is the single byte 0x82.
  bad.sender = "Caf\xC3\xA9";
  const struct Row {
    const char* name;
    QwkMessage message;
    const QwkHeaderFields* section;
    bool utf8_packet;
    QwkFiledFields want;
    std::size_t reasons;
  } rows[] = {
      {"no HEADERS.DAT: the fields as before, cut or not",
       Message(kCutUtf8),
       nullptr,
       false,
       {kCutUtf8, "All", "Topic", false, "", ""},
       0},
      {"no section in a UTF-8 packet: the cut character goes",
       Message(kCutUtf8),
       nullptr,
       true,
       {kCutUtf8.substr(0, kQwkNameWidth - 1), "All", "Topic", false, "", ""},
       0},
      {"a kludge line's full field is no cut field",
       Message(kLongUtf8),
       nullptr,
       true,
       {kLongUtf8, "All", "Topic", false, "", ""},
       0},
      {"a UTF-8 section: its fields, ids the side file can hold",
       Message(kCutUtf8, {"\xE3\x81\x82"}),
       &utf8,
       false,
       {kLongUtf8, "All", "Gr\xC3\xBC\xC3\x9F [2Je", true, "<1@x>", ""},
       1},
      {"a plain section's To over the header's",
       Message("Anna"),
       &plain,
       false,
       {"Anna", "Bert Full Name Longer Than The Field", "Topic", false, "", ""},
       0},
      {"marked UTF-8, a text that is not: code page 437 throughout",
       Message(kCutUtf8, {"\xE3 pi"}),
       &bad,
       false,
       {"Caf\x82", "All", "Gr\x81\xE1 [2Je", false, "<1@x>", ""},
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> why;
    EXPECT_EQ(QwkFiledFieldsOf(row.message, row.section, row.utf8_packet, why), row.want);
    // Only the number of reasons is compared, so their wording may change freely.
    EXPECT_EQ(why.size(), row.reasons);
  }
}

TEST(QwkFiledTest, ASectionOfAnotherConferenceIsNotUsed) {
  QwkHeaderFields section;
  std::string why;
  // A section that names no conference fits any header block.
  EXPECT_TRUE(QwkSectionFits(Message("Anna").header, section, why));
  section.has_conference = true;
  // The same conference as Message puts in its header block, so the section fits; 8 below does
  // not.
  section.conference = 7;
  EXPECT_TRUE(QwkSectionFits(Message("Anna").header, section, why));
  section.conference = 8;
  EXPECT_FALSE(QwkSectionFits(Message("Anna").header, section, why));
  EXPECT_NE(why.find("conference 8"), std::string::npos) << why;
}

}  // namespace
}  // namespace msgbase
