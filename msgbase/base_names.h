// The names of a message base: every file and folder the programs keep in its root or make
// there, and the paths built from them. The one place where these names are spelled; the
// programs find each name case-blind, as DOS does.
#ifndef MSGBASE_BASE_NAMES_H_
#define MSGBASE_BASE_NAMES_H_

#include <string>
#include <string_view>

namespace msgbase {

// The base's own files in the root.
inline constexpr char kAreaDirectoryFile[] = "VEXODIR.BBS";  // one line per area
inline constexpr char kProfileFile[] = "USERID.BBS";         // the user, editor, signature
inline constexpr char kMarksFile[] = "LASTMARK.BBS";         // the last-read mark per area
inline constexpr char kHelpFile[] = "VEXOHELP.BBS";          // the reader's help screen
inline constexpr char kTaglineFile[] = "TAGLINES.BBS";       // the user's taglines, if any

// The state files in the root: the base lock every writer holds, the distributor's
// filing journal and its ledger of the bag texts filed.
inline constexpr char kLockFileName[] = "BASE.LCK";
inline constexpr char kJournalFile[] = "TAMSEL.JNL";
inline constexpr char kLedgerFile[] = "TAMSEL.LDG";

// The folders in the root: the areas' folders lie in MESSAGE, each message N in its
// area's folder as N.MSG; the mail bags come into INBOUND and leave from OUTBOUND; what
// the distributor cannot file goes to BADMAIL, with its log.
inline constexpr char kMessageFolder[] = "MESSAGE";
inline constexpr char kInboundFolder[] = "INBOUND";
inline constexpr char kOutboundFolder[] = "OUTBOUND";
inline constexpr char kBadMailFolder[] = "BADMAIL";
inline constexpr char kBadMailLog[] = "TAMSEL.LOG";    // in BADMAIL
inline constexpr char kUnfiledFile[] = "UNFILED.TXT";  // in BADMAIL: an area section kept
inline constexpr char kMessageExtension[] = ".MSG";
// A mail bag the packer writes: OUTBOUND\mmddhhmm.ZIP, holding the bag text mmddhhmm.TXT.
inline constexpr char kBagExtension[] = ".ZIP";
inline constexpr char kBagTextExtension[] = ".TXT";

// What the distributor keeps of the QWK boards whose packets it files: the conference map
// in the root, the record of every message filed from a board (QWKSEEN\<board>.DAT, with
// the .NEW the run builds beside it), and beside each area's folder in MESSAGE its side
// file (<folder>.QWK). Packets being filed wait in INBOUND\QWK$, unpacked into its UNPACK$.
inline constexpr char kQwkMapFile[] = "QWKMAP.BBS";
inline constexpr char kQwkSeenFolder[] = "QWKSEEN";
inline constexpr char kQwkSeenExtension[] = ".DAT";
inline constexpr char kQwkSeenNewExtension[] = ".NEW";
inline constexpr char kQwkSeenScratchExtension[] = ".TMP";
inline constexpr char kQwkSideExtension[] = ".QWK";
inline constexpr char kQwkHoldingFolder[] = "QWK$";    // in INBOUND
inline constexpr char kQwkUnpackFolder[] = "UNPACK$";  // in INBOUND\QWK$

// The record of the bag messages the distributor filed, one per area folder in FILED:
// <folder>.DAT, and beside it a segment <folder>.<3 digits> per run since the last merge
// (with <folder>.$$$ while one is merged or built).
inline constexpr char kFiledFolder[] = "FILED";
inline constexpr char kFiledExtension[] = ".DAT";
inline constexpr char kFiledScratchExtension[] = ".$$$";
// A segment's file name: any stem, a dot and three digits.
bool IsFiledSegmentName(std::string_view name);

// The programs the reader starts from the root: the distributor and the mail packer, as
// the set-up links them and as the reader names them.
inline constexpr char kDistributorLink[] = "TAMSEL";
inline constexpr char kDistributorProgram[] = "TAMSEL.EXE";
inline constexpr char kPackerLink[] = "MOLSKA";
inline constexpr char kPackerProgram[] = "MOLSKA.EXE";

// Scratch files, each removed by the program that makes it (or at its next start). The
// listing of a folder, made in the current directory (the root) by the programs that count.
inline constexpr char kListingFile[] = "$DIRTEMP.DAT";
// The reader's: a message being rewritten beside itself, the marks being replaced.
inline constexpr char kRewriteScratch[] = "MSGNEW$.TMP";
inline constexpr char kMarksScratch[] = "LASTMARK.$$$";
// The distributor's capture of the archiver's output, in INBOUND.
inline constexpr char kCaptureFile[] = "ZIP$.TMP";
// The packer's, in the root: its commit record, the bag text being written, a message
// being marked; and in OUTBOUND the bag being written. None lies in an area folder or
// matches OUTBOUND\*.ZIP, so no count or transport sees them.
inline constexpr char kPackerRecord[] = "MOLSKA.$$$";
inline constexpr char kPackerBodyScratch[] = "MOLSKA$.TXT";
inline constexpr char kPackerMarkScratch[] = "MOLSKA$.MSG";
inline constexpr char kPackerBagScratch[] = "MOLSKA$.TMP";

// Every name a new base must not find in its folder: a base or part of one is there.
inline constexpr const char* kBaseRootNames[] = {
    kAreaDirectoryFile, kProfileFile,        kMarksFile,      kHelpFile,
    kMessageFolder,     kInboundFolder,      kOutboundFolder, kBadMailFolder,
    kDistributorLink,   kDistributorProgram, kPackerLink,     kPackerProgram};

// DOS paths: folder + "\" + name; root + "\" + a name of the root.
std::string InFolder(std::string_view folder, std::string_view name);
std::string RootPath(std::string_view root, std::string_view name);
// root + "\VEXODIR.BBS".
std::string AreaDirectoryPath(std::string_view root);
// root + "\MESSAGE\" + folder.
std::string AreaFolderPath(std::string_view root, std::string_view folder);
// The name of message n: its digits and ".MSG" ("8.MSG").
std::string MessageFileName(float n);
// root + "\MESSAGE\" + folder + "\" + the name of message n.
std::string MessagePath(std::string_view root, std::string_view folder, float n);
// The names of the mail bag of that stem ("12241530.ZIP") and of its bag text.
std::string BagFileName(std::string_view stem);
std::string BagTextName(std::string_view stem);

}  // namespace msgbase

#endif  // MSGBASE_BASE_NAMES_H_
