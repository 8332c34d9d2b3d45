// The fields a QWK message is filed with: its HEADERS.DAT section over its header block.
#include "msgbase/qwk_filed.h"

#include <string_view>

#include "msgbase/qwk_side.h"
#include "platform/utf8_text.h"

namespace msgbase {
namespace {

// A field as the 25-byte header (or a kludge line) gave it: where the board writes UTF-8,
// a field cut at its width may end inside a character, which goes.
std::string HeaderField(const std::string& field, const std::string& in_header, bool utf8) {
  if (!utf8 || field != in_header || field.size() != kQwkNameWidth) return field;
  return std::string(platform::CutPartialUtf8(field));
}

std::string Cp437Of(const std::string& text) {
  return platform::IsValidUtf8(text) ? platform::Utf8ToCp437(text).text : text;
}

}  // namespace

bool QwkSectionFits(const QwkHeader& header, const QwkHeaderFields& section, std::string& why) {
  if (!section.has_conference || section.conference == header.conference) return true;
  why = "its section names conference " + std::to_string(section.conference) +
        ", its header block conference " + std::to_string(header.conference) +
        ": the section is not used";
  return false;
}

QwkFiledFields QwkFiledFieldsOf(const QwkMessage& message, const QwkHeaderFields* section,
                                bool utf8_packet, std::vector<std::string>& why) {
  std::string body;
  for (const std::string& line : message.lines) (body += line) += "\r\n";
  return QwkFiledFieldsOf(message, body, section, utf8_packet, why);
}

QwkFiledFields QwkFiledFieldsOf(const QwkMessage& message, std::string_view body,
                                const QwkHeaderFields* section, bool utf8_packet,
                                std::vector<std::string>& why) {
  why.clear();
  const QwkHeader& header = message.header;
  const bool utf8 = section != nullptr ? section->utf8 : false;
  const bool cut = utf8_packet || utf8;
  QwkFiledFields fields;
  fields.from = HeaderField(message.from, header.from, cut);
  fields.to = HeaderField(message.to, header.to, cut);
  fields.subject = HeaderField(message.subject, header.subject, cut);
  if (section == nullptr) return fields;
  // Only a section's own values are made code page 437 in a text that is not UTF-8.
  bool from_section[3] = {false, false, false};
  const std::string* values[] = {&section->sender, &section->to, &section->subject};
  std::string* into[] = {&fields.from, &fields.to, &fields.subject};
  for (int k = 0; k < 3; ++k) {
    if (PlainQwkText(*values[k]).empty()) continue;
    *into[k] = PlainQwkText(*values[k]);
    from_section[k] = true;
  }
  fields.utf8 = utf8;
  if (utf8) {
    // CR LF between the lines is valid wherever it falls: the body is valid as its lines are.
    bool valid = platform::IsValidUtf8(body);
    for (const std::string* field : into) valid = valid && platform::IsValidUtf8(*field);
    if (!valid) {
      fields.utf8 = false;
      why.push_back("marked UTF-8, but it is not: filed as code page 437");
      for (int k = 0; k < 3; ++k) {
        if (from_section[k]) *into[k] = Cp437Of(*into[k]);
      }
    }
  }
  const auto id = [&why](const std::string& value, const char* key, std::string& kept) {
    if (value.empty()) return;
    if (IsQwkSideId(value)) {
      kept = value;
    } else {
      why.push_back(std::string(key) + " is no id the side file can hold: not kept");
    }
  };
  id(section->message_id, "its Message-ID", fields.message_id);
  id(section->in_reply_to, "its In-Reply-To", fields.in_reply_to);
  return fields;
}

}  // namespace msgbase
