// What a message of a QWK packet is filed with beside its text: the From, To and Subject
// of its header lines, whether its file is UTF-8, and the ids its side line keeps. They
// come from the message's HEADERS.DAT section where it has one, else from the header block
// and the QWKE kludge lines, as before HEADERS.DAT. The message's key (QwkKeyOf) is of the
// header block and the text alone, so a packet sent again with or without HEADERS.DAT
// files nothing twice.
#ifndef MSGBASE_QWK_FILED_H_
#define MSGBASE_QWK_FILED_H_

#include <string>
#include <string_view>
#include <vector>

#include "msgbase/qwk_format.h"
#include "msgbase/qwk_headers.h"

namespace msgbase {

struct QwkFiledFields {
  std::string from;
  std::string to;
  std::string subject;
  bool utf8 = false;  // the file keeps the board's UTF-8 bytes
  std::string message_id;
  std::string in_reply_to;
  bool operator==(const QwkFiledFields&) const = default;
};

// Whether the section may stand for the message: false, with why, when it names another
// conference than the header block (a section of another message, never obeyed).
bool QwkSectionFits(const QwkHeader& header, const QwkHeaderFields& section, std::string& why);

// The fields of a message read with the line ends its section asks for. `section` is its
// usable section (nullptr for none); `utf8_packet` says the packet marks messages UTF-8,
// whose board cuts a 25-byte field inside a character: the part is dropped. The section's
// Sender, To and Subject win over the header's and the kludge lines', with their control
// bytes made blanks; a text marked UTF-8 that is not (or whose fields are not) is filed as
// code page 437, its section's fields in their nearest code page 437 form. What of the
// section is not used comes back in `why`, a reason each (none when all of it is).
QwkFiledFields QwkFiledFieldsOf(const QwkMessage& message, const QwkHeaderFields* section,
                                bool utf8_packet, std::vector<std::string>& why);
// The same for a message whose text was read in one piece (ReadQwkBody), its lines in `body`.
QwkFiledFields QwkFiledFieldsOf(const QwkMessage& message, std::string_view body,
                                const QwkHeaderFields* section, bool utf8_packet,
                                std::vector<std::string>& why);

}  // namespace msgbase

#endif  // MSGBASE_QWK_FILED_H_
