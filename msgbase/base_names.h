// The names of a message base: every file and folder the programs keep in its root or make
// there, and the paths built from them. The one place where these names are spelled; the
// programs find each name case-blind, as DOS does.
#ifndef MSGBASE_BASE_NAMES_H_
#define MSGBASE_BASE_NAMES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace msgbase {

// The base's own files in the root.
inline constexpr char kAreaDirectoryFile[] = "VEXODIR.BBS";   // one line per area
inline constexpr char kProfileFile[] = "USERID.BBS";          // the user, editor, signature
inline constexpr char kMarksFile[] = "LASTMARK.BBS";          // the last-read mark per area
inline constexpr char kHelpFile[] = "VEXOHELP.BBS";           // the reader's help screen
inline constexpr char kTaglineFile[] = "TAGLINES.BBS";        // the user's taglines, if any
inline constexpr char kPersonalIndexFile[] = "PERSONAL.IDX";  // the messages to the user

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
// In the root, per board its offline conference commands and its last packet's facts
// (QWKCMD\<board>.CMD, QWKCMD\<board>.PKT; msgbase/qwk_commands.h), each written beside
// itself under .$$$ and renamed.
inline constexpr char kQwkCommandFolder[] = "QWKCMD";
inline constexpr char kQwkCommandExtension[] = ".CMD";
inline constexpr char kQwkPacketFactsExtension[] = ".PKT";
inline constexpr char kQwkCommandScratchExtension[] = ".$$$";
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
// The reader's: a message being rewritten beside itself, the marks and the personal index
// being replaced.
inline constexpr char kRewriteScratch[] = "MSGNEW$.TMP";
inline constexpr char kMarksScratch[] = "LASTMARK.$$$";
// The reader's copy of the work file of an E or R that a signal or a terminal that went away
// broke off: UNSENT-<yyyymmdd>-<hhmmss> in the root, with kKeptWorkNew until the next start
// has said where it is, then with kKeptWorkShown.
inline constexpr char kKeptWorkPrefix[] = "UNSENT-";
inline constexpr char kKeptWorkNew[] = ".NEW";
inline constexpr char kKeptWorkShown[] = ".TXT";
inline constexpr char kPersonalScratch[] = "PERSONAL.$$$";
// The distributor's, in INBOUND: the capture of the archiver's output, the list of the
// archives it gives the archiver, and the folder they are unpacked into.
inline constexpr char kCaptureFile[] = "ZIP$.TMP";
inline constexpr char kArchiveListFile[] = "ZIP$.LST";
inline constexpr char kUnpackFolder[] = "ZIP$";
// The packer's, in the root: its commit record, the bag text being written, the folder of
// the packed messages' marked copies (each renamed over its message once all are synced),
// and the one message being marked by an earlier release; and in OUTBOUND the bag being
// written. None lies in an area folder or matches OUTBOUND\*.ZIP, so no count or transport
// sees them.
inline constexpr char kPackerRecord[] = "MOLSKA.$$$";
inline constexpr char kPackerBodyScratch[] = "MOLSKA$.TXT";
inline constexpr char kPackerMarkFolder[] = "MOLSKA$";
inline constexpr char kPackerOldMarkScratch[] = "MOLSKA$.MSG";
inline constexpr char kPackerBagScratch[] = "MOLSKA$.TMP";
// Every scratch name of the packer's begins so.
inline constexpr char kPackerScratchPrefix[] = "MOLSKA$.";
// The packer's scratch of its k-th reply packet, each the stem and k in two digits: in the
// root the packet's message text being written (MOLSKA$.Q00) and the text taken out of a
// packet waiting from an earlier run (MOLSKA$.O00); in OUTBOUND the packet being written
// (MOLSKA$.R00), unless it is the run's first output, which takes the bag's scratch name;
// beside the texts, the packet's HEADERS.DAT being written (MOLSKA$.H00) and the one taken
// out of the waiting packet (MOLSKA$.P00).
inline constexpr char kPackerRepTextStem[] = "MOLSKA$.Q";
inline constexpr char kPackerWaitingTextStem[] = "MOLSKA$.O";
inline constexpr char kPackerRepHeadersStem[] = "MOLSKA$.H";
inline constexpr char kPackerWaitingHeadersStem[] = "MOLSKA$.P";
inline constexpr char kPackerRepStem[] = "MOLSKA$.R";
// A board's reply packet in OUTBOUND: its board id and .REP ("BLUEBBS.REP").
inline constexpr char kRepExtension[] = ".REP";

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
// The number of a message file's name: true only for a name MessageFileName gives for a
// message number, found case-blind ("8.MSG", "8.msg"): digits of 1 to 9999999 without a
// leading zero, then ".MSG". False, leaving `n` alone, for "01.MSG", "-1.MSG", "1.MSGX",
// "0.MSG" and any other name.
bool ParseMessageFileName(std::string_view name, float* n);
// root + "\MESSAGE\" + folder + "\" + the name of message n.
std::string MessagePath(std::string_view root, std::string_view folder, float n);
// The names of the mail bag of that stem ("12241530.ZIP") and of its bag text.
std::string BagFileName(std::string_view stem);
std::string BagTextName(std::string_view stem);
// The packer's scratch name of that stem and k ("MOLSKA$.Q03"), and a board's packet name.
std::string PackerRepScratchName(std::string_view stem, std::size_t k);
std::string RepFileName(std::string_view board_id);

}  // namespace msgbase

#endif  // MSGBASE_BASE_NAMES_H_
