// The user's editor in the terminal's character set: the work file goes out in UTF-8 and
// comes back in code page 437, and the header names the editor that runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/e2e/test_base.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST(EditorCharsetTest, AUtf8EditorGetsTheQuoteInUtf8AndItsTextComesBackInCodePage437) {
  TestBase base({{"GEN", "General", 0}}, {.editor = "utf8_editor"});
  // A café, a box and a colour sequence: the part the editor does not touch comes back
  // byte for byte.
  base.WriteSimpleMessage("GEN", 1, "Alice Sender", "All", "Hello",
                          {"Caf\x82 \xc9\xcd\xbb \x1b[1;33;40mbright"});
  auto reader = base.StartReaderAtMenu({"TEST_EDITOR_SAW=" + base.root() + "/SAW"});
  reader->Send("\r");
  ASSERT_TRUE(reader->WaitFor("Subject: Hello")) << reader->ScreenText();
  reader->Send(" ");  // the key that closes the message
  ASSERT_TRUE(WaitForCommandLine(*reader));
  reader->Send("r\r");
  ASSERT_TRUE(reader->WaitFor("Reply to this message [Y/n]?")) << reader->ScreenText();
  reader->Send("y");
  ASSERT_TRUE(reader->WaitFor("Replaced 2 characters that code page 437 lacks. Press any key"))
      << reader->ScreenText();
  reader->Send(" ");
  ASSERT_TRUE(WaitForCommandLine(*reader));

  EXPECT_NE(base.ReadFile("SAW").find("AS> Caf\u00e9 \u2554\u2550\u2557 \x1b[1;33;40mbright\r\n"),
            std::string::npos);
  const std::string reply = base.ReadFile("MESSAGE/GEN/2.MSG");
  EXPECT_NE(reply.find("\r\nAS> Caf\x82 \xc9\xcd\xbb \x1b[1;33;40mbright\r\n"), std::string::npos);
  EXPECT_NE(reply.find("\r\nGr\x81\xe1"
                       "e aus M\x81nchen \xc9\xcd\xbb - ?\r\n"),
            std::string::npos);
  EXPECT_FALSE(base.Exists("MSGTEMP$"));
}

TEST(EditorCharsetTest, HeaderNamesTheEditorThatRunsAndFoldersWithADotStayWhole) {
  struct Case {
    std::string editor;  // the profile's line; <root> stands for the base's folder
    std::string visual;
    std::string shown;
  };
  const Case cases[] = {
      {"test_editor.exe", "", "test_editor"},
      {"<root>/.local/bin/test_editor", "", "test_editor"},
      {"", "test_editor", "test_editor"},  // the empty line runs $VISUAL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    TestBase base({{"GEN", "General", 0}}, {.editor = c.editor});
    fs::create_directories(base.root() + "/.local/bin");
    fs::create_symlink(fs::path(ROVIK_TEST_BIN_DIR) / "test_editor",
                       base.root() + "/.local/bin/test_editor");
    if (c.editor.starts_with("<root>")) {
      base.WriteFile("USERID.BBS",
                     "Test User\r\n\r\n" + base.root() + c.editor.substr(6) + "\r\n\r\n\r\n");
    }
    base.WriteFile("EDIT", "Text\r\n");
    auto reader =
        base.StartReaderAtMenu({"VISUAL=" + c.visual, "TEST_EDITOR_INPUT=" + base.root() + "/EDIT",
                                "TEST_EDITOR_LOG=" + base.root() + "/EDITLOG"});
    EXPECT_TRUE(reader->Row(2).ends_with("Editor: " + c.shown + " ")) << reader->ScreenText();
    reader->Send("e\rAll\rTest\r");
    ASSERT_TRUE(reader->WaitFor("Do you wish to deliver this message <Y/n>"))
        << reader->ScreenText();
    reader->Send("n");
    ASSERT_TRUE(WaitForCommandLine(*reader));
    EXPECT_NE(base.ReadFile("EDITLOG").find("MSGTEMP$"), std::string::npos);
  }
}

}  // namespace
}  // namespace e2e
