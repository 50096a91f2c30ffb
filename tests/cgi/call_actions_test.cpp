// call_actions_test.cpp: status change, delete, move and emptying the trashcan, run through
// ansamatweb on fixture directories; the files and the log lines are what is compared.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <map>

#include "cgi/cgi_run.h"
#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

namespace fs = std::filesystem;

// The end of the log line for an MP3 that could not be moved. Whole log lines are compared, so the
// wording and spelling here belong to the expectation; the tests put " Error: Cant move
// CALL0002.MP3" in front of it.
const std::string mp3_error_tail =
    " to trashcan. (When you have de-aktivated mp3 support is this not generaly a error !";

// The names of the entries directly in a directory.
std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    if (!entry.path().filename().string().ends_with(".lock"))
      names.push_back(entry.path().filename().string());
  // A directory iterator gives entries in no fixed order, so the names are sorted by byte value.
  // Expected lists must follow the same order: names with a leading dot first, then capitals, then
  // small letters, as in .keep, CALL0001.TXT, notes.txt.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own fixture object and so a fresh directory. A test lays out files in it,
// sends one request with run, then reads the files and that request's log lines through messages.
// dir.path() ends with a slash, which is why names are appended to it directly.
class CallActionsTest : public ::testing::Test {
 protected:
  void SetUp() override { configure(""); }

  void configure(const std::string& extra_lines) { write_free_access_config(dir, extra_lines); }

  // Runs one request with a fresh activity log.
  cgi_result run(const std::string& query, std::map<std::string, std::string> environment = {}) {
    // The log is emptied before each request, so messages sees only the last run. A test that
    // wants to check an action's lines has to do it before the next run.
    write_file(log(), "");
    // Set after the caller's entries, so every request works on this test's directory whatever
    // else the environment carries. The map is passed by value and the caller's copy stays as it
    // was.
    environment["ANSAMAT"] = dir.path();
    cgi_result result =
        run_cgi({.program = "ansamatweb", .query = query, .environment = environment});
    // A refused or failed action is still an answered request: the tests of refusals pass through
    // here as well and expect exit code 0.
    EXPECT_EQ(result.exit_code, 0) << query << "\n" << result.errors;
    return result;
  }

  // Takes the first log line of the action; the expected lists begin with that same line, followed
  // by whatever errors the action logged.
  std::vector<std::string> messages(const std::string& first) {
    return action_messages(log(), first);
  }

  // A call with every member of its file set, each holding its own bytes.
  void add_full_call(const std::string& subdir, const std::string& number,
                     const std::string& target = "Privat") {
    // The length of 5 makes add_call create a recording too; the line after this one gives that
    // WAV contents of its own. Each member's bytes name both its kind and its number, so a file
    // that ends up under another call's or member's name shows when it is read.
    add_call(dir, subdir, {.rec_time = "5", .target = target, .number = number});
    dir.write(subdir + "CALL" + number + ".WAV", "wav of " + number);
    dir.write(subdir + "CALL" + number + ".ALW", "alw of " + number);
    dir.write(subdir + "CALL" + number + ".MP3", "mp3 of " + number);
  }

  std::string log() const { return dir.path() + "ansamatweb.log"; }

  temp_dir dir;
};

TEST_F(CallActionsTest, ChangeStatusInvertsTheHeardFlagAndWritesTheKindAsZeroOrOne) {
  struct {
    // The index before the request, then the two fields expected after it. The heard flag becomes
    // 1 only from 0, so 2 turns into 0. The kind keeps 0, and another value becomes 1: 2 and x
    // both end as 1.
    index_fields before;
    std::string heard_after, voice_after;
  } cases[] = {
      {{.rec_time = "5", .number = "0001", .heard = "0", .voice = "0"}, "1", "0"},
      {{.rec_time = "5", .number = "0002", .heard = "1", .voice = "0"}, "0", "0"},
      {{.rec_time = "5", .number = "0003", .heard = "2", .voice = "2"}, "0", "1"},
      {{.rec_time = "0", .number = "0004", .heard = "0", .voice = "x"}, "1", "1"},
  };
  for (auto& c : cases) {
    add_call(dir, "", c.before);
    run("change=" + c.before.number);
    // The expected index is the old one with just these two fields replaced, so the comparison
    // also proves that the other lines are written back unchanged.
    index_fields after = c.before;
    after.heard = c.heard_after;
    after.voice = c.voice_after;
    EXPECT_EQ(dir.read("CALL" + c.before.number + ".IDX"), index_file(after)) << c.before.number;
    EXPECT_EQ(messages("Change Status " + c.before.number),
              (std::vector<std::string>{"Change Status " + c.before.number}));
  }
  // Twice gives the first state again; a line after the eighth stays.
  dir.write("CALL0005.IDX", index_file({.number = "0005"}) + "ninth line\r\n");
  run("change=0005");
  // The stray field after the number must not stop the action. If this request were refused, the
  // file would keep the state after one change and the comparison below would fail.
  run("change=0005&more");
  EXPECT_EQ(dir.read("CALL0005.IDX"), index_file({.number = "0005"}) + "ninth line\r\n");
}

TEST_F(CallActionsTest, ChangeStatusInTrashcanModeChangesTheTrashcansCall) {
  // The presence of this file in the data directory switches to trashcan mode. The same number
  // then exists in both directories with the same flag, so a change made in the wrong one is seen
  // at once.
  dir.write("trashcan.sem", "");
  add_call(dir, "", {.number = "0001", .heard = "0"});
  add_call(dir, "trash/", {.number = "0001", .heard = "0"});
  run("change=0001");
  EXPECT_EQ(dir.read("CALL0001.IDX"), index_file({.number = "0001", .heard = "0"}));
  EXPECT_EQ(dir.read("trash/CALL0001.IDX"), index_file({.number = "0001", .heard = "1"}));
}

// An action on a call that is not there (a stale link, a second tab) says so on the list,
// sends the browser nowhere and touches no file, in the data view and the trashcan view.
TEST_F(CallActionsTest, ActionOnACallThatIsGoneIsTold) {
  add_full_call("", "0001");
  add_full_call("trash/", "0002");
  // A WAV without its IDX does not count as a call: requests for 0099 must report it as gone, and
  // still leave this recording where it is.
  dir.write("CALL0099.WAV", "a recording the machine has not finished");
  const std::string notice =
      "<p id=\"notice\" align=center><b>That call is no longer there: it was deleted or "
      "moved</b></p>";
  struct {
    std::string query;
    std::string first_line;
  } cases[] = {
      {"move_call=0099", "Move call (IDX,WAV,ALW,MP3) to trashcan: 0099."},
      {"change=0099", "Change Status 0099"},
      {"change=0099&page=2", "Change Status 0099"},
      {"restore_call=0099", "Restore call (IDX,WAV,ALW,MP3) from trashcan: 0099."},
  };
  // The plain view has to come first: the marker file is written in the second pass and stays from
  // then on.
  for (bool trashcan_view : {false, true}) {
    if (trashcan_view) dir.write("trashcan.sem", "");
    for (const auto& c : cases) {
      const std::string what = c.query + (trashcan_view ? " in the trashcan view" : "");
      // Taken after the marker file is written and anew for each request, so only what the request
      // itself does can make a difference.
      auto before = snapshot(dir.path());
      cgi_result result = run(c.query);
      // The answer has to be a page and not a redirect.
      EXPECT_TRUE(result.output.starts_with(html_page_header)) << what << "\n" << result.output;
      EXPECT_NE(result.output.find(notice), std::string::npos) << what;
      // Redirects after a restore point at anchors such as call0004; the anchor of the missing
      // call must not turn up anywhere on the page.
      EXPECT_EQ(result.output.find("call0099"), std::string::npos) << what;
      EXPECT_EQ(snapshot(dir.path()), before) << what;
      EXPECT_EQ(messages(c.first_line),
                (std::vector<std::string>{c.first_line, "Call 0099 not found."}))
          << what;
    }
  }
}

TEST_F(CallActionsTest, RefusedRequestsTouchNoFile) {
  add_full_call("", "0001");
  add_full_call("trash/", "0002");
  // Emptying the trashcan deletes sort rules as well as calls, so this file and call 0002 would
  // both vanish if a refused del_trash were carried out.
  dir.write("trash/sortrule.sem.192.168.1.20", "rules\r\n");
  // Two ways in which a request shows that it comes from another site: the browser's own
  // Sec-Fetch-Site header, or a Referer whose host (elsewhere.example) differs from the Host
  // header (amw.local).
  const std::map<std::string, std::string> cross_site = {{"HTTP_SEC_FETCH_SITE", "cross-site"}};
  const std::map<std::string, std::string> other_referer = {
      {"HTTP_REFERER", "http://elsewhere.example/page"}, {"HTTP_HOST", "amw.local"}};
  struct {
    std::string query;
    std::map<std::string, std::string> environment;
    // The complete list of lines for the action. A malformed number logs only the action's own
    // line, a well-formed number without a call adds "not found", and a cross-site request adds
    // the refusal with the key's name. The number is logged undecoded and cut to four characters:
    // 00%31 appears as 00%3 and is not taken for call 0031.
    std::vector<std::string> logged;
  } cases[] = {
      {"change=12a4", {}, {"Change Status 12a4"}},
      {"change=001", {}, {"Change Status 001"}},
      {"change=0009", {}, {"Change Status 0009", "Call 0009 not found."}},  // no such call
      {"deletecall=0.01", {}, {"Deleting call (IDX,WAV,ALW,MP3): 0.01."}},
      {"deletecall=", {}, {"Deleting call (IDX,WAV,ALW,MP3): ."}},
      {"move_call=/001", {}, {"Move call (IDX,WAV,ALW,MP3) to trashcan: /001."}},
      {"move_call=00%31", {}, {"Move call (IDX,WAV,ALW,MP3) to trashcan: 00%3."}},
      {"change=0001", cross_site, {"Change Status 0001", "Refused cross-site request: change"}},
      {"deletecall=0001",
       cross_site,
       {"Deleting call (IDX,WAV,ALW,MP3): 0001.", "Refused cross-site request: deletecall"}},
      {"move_call=0001",
       other_referer,
       {"Move call (IDX,WAV,ALW,MP3) to trashcan: 0001.", "Refused cross-site request: move_call"}},
      {"del_trash",
       cross_site,
       {"Delete all files in trashcan !", "Refused cross-site request: del_trash"}},
      {"del_trash",
       other_referer,
       {"Delete all files in trashcan !", "Refused cross-site request: del_trash"}},
  };
  // All cases share one directory. That works because each of them must leave it unchanged, so
  // call 0001 is still there for the next one.
  for (const auto& c : cases) {
    auto before = snapshot(dir.path());
    run(c.query, c.environment);
    EXPECT_EQ(snapshot(dir.path()), before) << c.query;
    EXPECT_EQ(messages(c.logged.front()), c.logged) << c.query;
  }
}

TEST_F(CallActionsTest, DeleteCallRemovesTheWholeSetAsItIsOnDisk) {
  add_call(dir, "", {.rec_time = "5", .number = "0001"});
  // The members of one call now differ in case, so the delete has to find them by comparing names
  // without regard to case.
  fs::rename(dir.path() + "CALL0001.WAV", dir.path() + "call0001.wav");
  dir.write("CALL0001.ALW", "alw");
  dir.write("Call0001.Mp3", "mp3");
  dir.write(".CALL0001.new.mp3", "half made");  // left by an encoder whose request was killed
  add_call(dir, "", {.number = "0002"});        // no recording, no MP3
  dir.write("CALL0002.ALW", "alw");
  add_full_call("", "0003");
  // The expected end state: everything on disk now, less the files of calls 0001 and 0002. The
  // comparison at the end thus catches a member left behind as well as a file of call 0003 or a
  // setting lost.
  auto untouched = snapshot(dir.path());
  for (const char* name : {"CALL0001.IDX", "call0001.wav", "CALL0001.ALW", "Call0001.Mp3",
                           ".CALL0001.new.mp3", "CALL0002.IDX", "CALL0002.ALW"})
    untouched.erase(name);

  run("deletecall=0001");
  run("deletecall=0002");
  // Call 0002 has neither WAV nor MP3, yet only the action's line is logged: a member that is
  // missing is no error for a delete, while a move logs one for it.
  EXPECT_EQ(messages("Deleting call (IDX,WAV,ALW,MP3): 0002."),
            (std::vector<std::string>{"Deleting call (IDX,WAV,ALW,MP3): 0002."}));
  EXPECT_EQ(snapshot(dir.path()), untouched);
}

TEST_F(CallActionsTest, DeleteCallInTrashcanModeDeletesFromTheTrashcan) {
  dir.write("trashcan.sem", "");
  add_full_call("", "0001");
  add_full_call("trash/", "0001");
  run("deletecall=0001");
  // The .keep file comes with the fixture and is no call file, so it remains when all members of
  // the call are gone.
  EXPECT_EQ(names_in(dir.path() + "trash"), (std::vector<std::string>{".keep"}));
  EXPECT_TRUE(dir.exists("CALL0001.IDX") && dir.exists("CALL0001.MP3"));
}

TEST_F(CallActionsTest, MoveCallRenamesEachMemberIntoTheTrashcan) {
  add_full_call("", "0001");
  fs::rename(dir.path() + "CALL0001.ALW", dir.path() + "call0001.alw");
  dir.write(".CALL0001.new.mp3", "half made");  // left by an encoder whose request was killed
  add_call(dir, "", {.rec_time = "5", .number = "0002"});  // no ALW, no MP3
  // Kept as the reference for contents, by file name. The lookups below use operator[], which
  // gives an empty string for a name that is not in the map, so those names must match the files
  // on disk exactly, case included.
  auto data = snapshot(dir.path());

  run("move_call=0001");
  EXPECT_EQ(messages("Move call (IDX,WAV,ALW,MP3) to trashcan: 0001."),
            (std::vector<std::string>{"Move call (IDX,WAV,ALW,MP3) to trashcan: 0001."}));
  for (const char* name : {"CALL0001.IDX", "CALL0001.WAV", "call0001.alw", "CALL0001.MP3"}) {
    EXPECT_FALSE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(std::string("trash/") + name), data[name]) << name;  // name as on disk
  }
  // The half-made MP3 is removed with the move; it may neither stay behind nor arrive in the
  // trashcan.
  EXPECT_FALSE(dir.exists(".CALL0001.new.mp3") || dir.exists("trash/.CALL0001.new.mp3"));

  run("move_call=0002");
  // Each missing member gets its own error line, in the order ALW then MP3, and only the MP3 line
  // has the longer tail. The errors do not stop the move: IDX and WAV are expected in the trashcan
  // all the same.
  EXPECT_EQ(messages("Move call (IDX,WAV,ALW,MP3) to trashcan: 0002."),
            (std::vector<std::string>{"Move call (IDX,WAV,ALW,MP3) to trashcan: 0002.",
                                      " Error: Cant move CALL0002.ALW to trashcan",
                                      " Error: Cant move CALL0002.MP3" + mp3_error_tail}));
  EXPECT_EQ(dir.read("trash/CALL0002.IDX"), data["CALL0002.IDX"]);
  EXPECT_EQ(dir.read("trash/CALL0002.WAV"), data["CALL0002.WAV"]);
  EXPECT_FALSE(dir.exists("CALL0002.IDX") || dir.exists("CALL0002.WAV"));
}

TEST_F(CallActionsTest, MoveCallReplacesTheTrashcansFilesOfThatNumberWhateverTheirCase) {
  add_full_call("", "0004");
  // The old index differs in case from the one that is moved in. Merely renaming over the same
  // name would leave both call0004.idx and CALL0004.IDX in the trashcan, which the list of names
  // below would show.
  dir.write("trash/call0004.idx", "older index");
  dir.write("trash/CALL0004.WAV", "older recording");
  dir.write("trashcan.sem", "");  // the move works on the data directory in trashcan mode too
  run("move_call=0004");
  EXPECT_EQ(names_in(dir.path() + "trash"),
            (std::vector<std::string>{".keep", "CALL0004.ALW", "CALL0004.IDX", "CALL0004.MP3",
                                      "CALL0004.WAV"}));
  EXPECT_EQ(dir.read("trash/CALL0004.WAV"), "wav of 0004");
  EXPECT_FALSE(dir.exists("CALL0004.IDX"));
}

TEST_F(CallActionsTest, MoveCallWithoutATrashcanDirectoryKeepsEveryFileAndSaysSo) {
  // The trashcan is set to a directory that does not exist. Its lock cannot be taken, and this has
  // to stop the move before the first file is touched.
  configure("trashcan_path=" + dir.path() + "missing/\r\n");
  add_full_call("", "0012");
  auto before = snapshot(dir.path());
  cgi_result result = run("move_call=0012");
  EXPECT_EQ(snapshot(dir.path()), before);
  // The reason is the system's text for a missing directory. The same sentence appears on the
  // warning page and in the log, each with its own words around it.
  const std::string problem =
      "Cant lock the calls in " + dir.path() + "missing/: No such file or directory";
  EXPECT_EQ(result.output,
            line_page("<body>", menu_bar({"/cgi-bin/ansamatweb"}), "Warning",
                      "<font color=red size=6>Warning !!! - " + problem + " !!!</font>"));
  EXPECT_EQ(messages("Move call (IDX,WAV,ALW,MP3) to trashcan: 0012."),
            (std::vector<std::string>{"Move call (IDX,WAV,ALW,MP3) to trashcan: 0012.",
                                      "Error - " + problem + " !"}));
}

// A small file system of its own for the trashcan, so a move has to copy.
class mounted_tmpfs {
 public:
  // Creates the mount point and mounts over it. Mounting needs privileges, so a failure is not
  // reported as an error but remembered; the test asks mounted() and skips itself.
  mounted_tmpfs(const std::string& path, const std::string& size) : path_(path) {
    fs::create_directories(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~mounted_tmpfs() {
    // Detaching works even while something still uses the file system. The object is a local of
    // the test body and so is destroyed before the fixture's directory, which means the mount is
    // gone by the time that directory is cleaned up.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(CallActionsTest, MoveCallAcrossFileSystemsCopiesAndAFailedCopyKeepsTheSource) {
  // A rename cannot cross file systems, so every member has to be copied here and its source
  // removed afterwards.
  mounted_tmpfs trashcan(dir.path() + "small/", "64k");
  if (!trashcan.mounted()) GTEST_SKIP() << "no tmpfs mount here (needs root)";
  configure("trashcan_path=" + dir.path() + "small/\r\n");
  add_full_call("", "0001");
  add_call(dir, "", {.rec_time = "5", .number = "0002"});
  // 200 * 1024 is 204800 bytes against a file system of 64k, or 65536 bytes, so the copy runs out
  // of space before it is complete.
  dir.write("CALL0002.WAV", std::string(200 * 1024, 'w'));  // more than the trashcan holds
  // This older file does not survive the failed move: afterwards the trashcan has no CALL0002.WAV
  // at all, neither the old one nor part of the new one, while the source is still whole.
  dir.write("small/CALL0002.WAV", "an older copy");
  auto data = snapshot(dir.path());

  run("move_call=0001");
  for (const char* name : {"CALL0001.IDX", "CALL0001.WAV", "CALL0001.ALW", "CALL0001.MP3"}) {
    EXPECT_FALSE(dir.exists(name)) << name;
    EXPECT_EQ(dir.read(std::string("small/") + name), data[name]) << name;
  }

  run("move_call=0002");
  EXPECT_EQ(dir.read("CALL0002.WAV"), data["CALL0002.WAV"]);
  EXPECT_FALSE(dir.exists("small/CALL0002.WAV"));  // no broken copy is left in the trashcan
  // The failure concerns the WAV alone: the index is moved nevertheless, so the call's files are
  // split between the two directories.
  EXPECT_EQ(dir.read("small/CALL0002.IDX"), data["CALL0002.IDX"]);
  EXPECT_FALSE(dir.exists("CALL0002.IDX"));
  // The failed copy and the two members that never existed all get the same kind of error line.
  // Only the failed copy adds a closing line with the system's reason, so a full disk can be told
  // from a missing file.
  EXPECT_EQ(
      messages("Move call (IDX,WAV,ALW,MP3) to trashcan: 0002."),
      (std::vector<std::string>{"Move call (IDX,WAV,ALW,MP3) to trashcan: 0002.",
                                " Error: Cant move CALL0002.WAV to trashcan",
                                " Error: Cant move CALL0002.ALW to trashcan",
                                " Error: Cant move CALL0002.MP3" + mp3_error_tail,
                                "Error - Cant move CALL0002.WAV: No space left on device !"}));
}

TEST_F(CallActionsTest, EmptyTrashcanDeletesOnlyCallFilesAndSortRules) {
  // Deleted are names of CALL, four digits and one of the four extensions in whatever case, and
  // the sort rules of both addresses. Kept are the wrong extension (TXT), five digits, letters for
  // digits, unrelated files, and the directory CALL0003.IDX, whose name would fit but which is no
  // plain file.
  for (const char* name :
       {"CALL0001.IDX", "call0001.wav", "CALL0001.Alw", "CALL0002.MP3", "sortrule.sem.192.168.1.20",
        "sortrule.sem.10.0.0.1", "notes.txt", "CALL0001.TXT", "CALL12345.IDX", "CALLabcd.IDX",
        "CALL0003.IDX/inner", ".hidden"})
    dir.write(std::string("trash/") + name, "x");
  add_full_call("", "0005");
  // Bears the same name as a sort rule in the trashcan, which is deleted; this one lies in the
  // data directory and has to stay.
  dir.write("sortrule.sem.192.168.1.20", "rules of the data directory\r\n");
  auto data = snapshot(dir.path());

  run("del_trash");
  EXPECT_EQ(messages("Delete all files in trashcan !"),
            (std::vector<std::string>{"Delete all files in trashcan !"}));
  EXPECT_EQ(names_in(dir.path() + "trash"),
            (std::vector<std::string>{".hidden", ".keep", "CALL0001.TXT", "CALL0003.IDX",
                                      "CALL12345.IDX", "CALLabcd.IDX", "notes.txt"}));
  auto after = snapshot(dir.path());
  // The trashcan's contents were checked by name above, so its entries are taken out of both
  // snapshots; what is left must be equal byte for byte.
  std::erase_if(data, [](const auto& entry) { return entry.first.starts_with("trash"); });
  std::erase_if(after, [](const auto& entry) { return entry.first.starts_with("trash"); });
  EXPECT_EQ(after, data);
}

TEST_F(CallActionsTest, EmptyTrashcanNeverEmptiesTheDataDirectory) {
  add_full_call("", "0001");
  dir.write("sortrule.sem.192.168.1.20", "rules\r\n");
  fs::create_directory_symlink(dir.path(), dir.path() + "link");
  // Four spellings of one directory: the path itself, with a dot, through a symbolic link, and
  // down into trash and up again. Comparing the path texts would catch only the first, so the
  // check has to recognise the directory behind the path.
  for (const std::string& trashcan :
       {dir.path(), dir.path() + ".", dir.path() + "link/", dir.path() + "trash/.."}) {
    configure("trashcan_path=" + trashcan + "\r\n");
    // The configuration file lies in this directory too, so the snapshot has to follow configure.
    auto before = snapshot(dir.path());
    run("del_trash");
    EXPECT_EQ(snapshot(dir.path()), before) << trashcan;
    EXPECT_EQ(
        messages("Delete all files in trashcan !"),
        (std::vector<std::string>{"Delete all files in trashcan !",
                                  " Error: The trashcan is the data directory - nothing deleted"}))
        << trashcan;
  }
}

TEST_F(CallActionsTest, LimitedClientActsOnlyOnCallsOfItsTarget) {
  configure("limit_for_ip\r\n");
  // Each line names a client address and the target whose calls it may see and act on, divided by
  // a bar.
  dir.write("amw_limited.cfg", "192.168.1.20|Office\r\n");
  add_full_call("", "0001", "Privat");
  add_full_call("", "0002", "Office");
  // The trashcan holds only a call of the client's own target, and still del_trash is refused: a
  // limited client may not empty it at all.
  add_full_call("trash/", "0003", "Office");
  for (const char* query : {"change=0001", "deletecall=0001", "move_call=0001", "del_trash"}) {
    auto before = snapshot(dir.path());
    run(query);
    EXPECT_EQ(snapshot(dir.path()), before) << query;
  }
  // The counterpart to the refusals: on a call of its own target the same client can change and
  // move, so the limit does not simply block every action.
  run("change=0002");
  EXPECT_EQ(dir.read("CALL0002.IDX"),
            index_file({.rec_time = "5", .target = "Office", .number = "0002", .heard = "1"}));
  run("move_call=0002");
  EXPECT_TRUE(dir.exists("trash/CALL0002.WAV") && !dir.exists("CALL0002.WAV"));
}

// The page of a question, up to its own lines: the frame with the menu bar (only the calls
// list for a limited client) and the heading.
std::string question_start(const std::string& heading, bool limited = false) {
  std::vector<std::string> menu = menu_bar({"/cgi-bin/ansamatweb"});
  // Picks entries of the full menu by position: the frame around it and the calls list. When lines
  // are added to or removed from what menu_bar returns, these indexes have to follow.
  if (limited) menu = {menu[0], menu[1], menu[2], menu[8], menu[9]};
  return html_page_header +
         crlf_lines({"<!DOCTYPE html>", "<html lang=\"en\">", "<head>",
                     " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                     " <title>AnsaMat-(Web)-Calls-List</title>", "</head>", "<body>", "<header>",
                     "<B>AnsaMatWeb</B> - v0.5a<BR>", "<hr size=1 noshade>", "</header>"}) +
         crlf_lines(menu) +
         crlf_lines({"<main>", "<h1 class=\"heading\">" + heading + "</h1>", "<br><br><br>"});
}

const std::string cannot_be_undone =
    "<p class=\"lasting\" align=center><b>This cannot be undone.</b></p>";

// No leads back to the list, first and focused; "Yes, delete" posts the key with its value.
std::vector<std::string> answers(const std::string& key, const std::string& value) {
  // The first two lines close the centred part that the question above opened. No is a plain link
  // and changes nothing; the deletion itself goes out only as a posted form.
  return {"<p>",
          "</center>",
          "<form method=post action=\"/cgi-bin/ansamatweb\" accept-charset=\"utf-8\">",
          "<input type=hidden name=\"" + key + "\" value=\"" + value + "\">",
          "<center><a class=\"answer\" href=\"/cgi-bin/ansamatweb\" autofocus>No</a> &nbsp; "
          "<input class=\"answer deletes\" type=submit value=\"Yes, delete\"></center>",
          "</form>",
          "</main>"};
}

TEST_F(CallActionsTest, AskDeleteShowsTheCallEscapedWithTheRecordsNumberInTheLink) {
  // Line 6 names call 0042: the Yes link carries that number, not the one asked for.
  add_call(dir, "", {.caller = "<b>Tom & Jerry</b>", .target = "Office", .number = "0042"});
  // Now the file name says 0007 and the record inside says 0042, so the page shows which of the
  // two it uses for the form.
  fs::rename(dir.path() + "CALL0042.IDX", dir.path() + "CALL0007.IDX");
  auto before = snapshot(dir.path());
  const std::string question =
      question_start("Delete call") +
      crlf_lines(
          {"<table border=1 align=center><tr><td><h2><br><b>&nbsp;Are you sure to delete "
           "the call ?&nbsp;</b></h2></td></tr></table>",
           cannot_be_undone, "<center><br><br><br>",
           "<h3>07.03.2003 / 09:05:41 <br> &lt;b&gt;Tom &amp; Jerry&lt;/b&gt; <br> Office"}) +
      crlf_lines(answers("deletecall", "0042"));
  // One page for all the cases in which the call is not shown: a malformed number, an absent call
  // and a call of another target look the same, so the answer does not tell a limited client that
  // the call exists.
  auto no_call = [](bool limited) {
    return question_start("Delete call", limited) +
           crlf_lines({"<table border=1 align=center><tr><td><h2><br><b>&nbsp;This call "
                       "cannot be shown.&nbsp;</b></h2></td></tr></table>",
                       "<center><br><br><br>",
                       "<a class=\"answer\" href=\"/cgi-bin/ansamatweb\">Back</a>", "</center>",
                       "</main>"});
  };
  EXPECT_EQ(run("askdelete=0007").output, question);
  EXPECT_EQ(messages("Ask for deleting call: 0007."),
            (std::vector<std::string>{"Ask for deleting call: 0007."}));
  for (const char* query : {"askdelete=12a4", "askdelete=0099", "askdelete=007"})
    EXPECT_EQ(run(query).output, no_call(false)) << query;
  // A client limited to another target learns nothing about the call.
  configure("limit_for_ip\r\n");
  dir.write("amw_limited.cfg", "192.168.1.20|Privat\r\n");
  EXPECT_EQ(run("askdelete=0007").output, no_call(true));
  // The test itself changed these two files in between, so their new contents are put into the old
  // snapshot. What remains to compare is whether asking changed anything.
  before["ansamatweb.cfg"] = dir.read("ansamatweb.cfg");
  before["amw_limited.cfg"] = dir.read("amw_limited.cfg");
  EXPECT_EQ(snapshot(dir.path()), before);
}

const std::string restore_line = "Restore call (IDX,WAV,ALW,MP3) from trashcan: 0004.";

TEST_F(CallActionsTest, RestoreMovesEachMemberBackUnderItsName) {
  add_call(dir, "trash/", {.rec_time = "5", .number = "0004"});
  fs::rename(dir.path() + "trash/CALL0004.WAV", dir.path() + "trash/call0004.wav");
  dir.write("trash/CALL0004.Alw", "alw");  // no MP3: nothing to restore of it
  dir.write("trash/.CALL0004.new.mp3", "half made");
  add_full_call("trash/", "0005");
  auto data = snapshot(dir.path());

  EXPECT_EQ(run("restore_call=0004").output,
            see_other("/cgi-bin/ansamatweb?restored=0004#call0004"));
  // The missing MP3 leaves no error line here, unlike in a move to the trashcan.
  EXPECT_EQ(messages(restore_line), (std::vector<std::string>{restore_line}));
  for (const char* name : {"CALL0004.IDX", "call0004.wav", "CALL0004.Alw"}) {
    EXPECT_EQ(dir.read(name), data[std::string("trash/") + name]) << name;
    EXPECT_FALSE(dir.exists(std::string("trash/") + name)) << name;
  }
  // The encoder's leftover is deleted from the trashcan instead of being restored.
  EXPECT_FALSE(dir.exists("trash/.CALL0004.new.mp3"));
  EXPECT_EQ(names_in(dir.path() + "trash"),
            (std::vector<std::string>{".keep", "CALL0005.ALW", "CALL0005.IDX", "CALL0005.MP3",
                                      "CALL0005.WAV"}));
  // In trashcan mode the list it goes back to is the trashcan's: it opens at the notice.
  dir.write("trashcan.sem", "");
  // Call 0005 lands in the data directory, but in this mode the list shows the trashcan, where its
  // row no longer is. Hence the anchor is the notice and not the call.
  EXPECT_EQ(run("restore_call=0005").output, see_other("/cgi-bin/ansamatweb?restored=0005#notice"));
  EXPECT_EQ(dir.read("CALL0005.MP3"), "mp3 of 0005");
  // A second undo finds the call back already, and says so; a call in neither directory is
  // no longer there. Nothing changes.
  auto after = snapshot(dir.path());
  EXPECT_NE(run("restore_call=0005").output.find("is back in the calls list already.</b></p>"),
            std::string::npos);
  EXPECT_NE(run("restore_call=0009").output.find("That call is no longer there"),
            std::string::npos);
  EXPECT_EQ(snapshot(dir.path()), after);
}

TEST_F(CallActionsTest, RestoreNeverReplacesACallOfTheSameNumber) {
  add_full_call("trash/", "0004");
  // Each of these alone must block the restore: other letter case, an extension outside the four
  // members, and even a directory. A name ending in a slash stands for a directory to create.
  for (const char* name : {"call0004.wav", "Call0004.Idx", "CALL0004.TXT", "CALL0004.MP3/"}) {
    if (std::string(name).ends_with("/"))
      fs::create_directory(dir.path() + name);
    else
      dir.write(name, "a newer call");
    auto before = snapshot(dir.path());
    EXPECT_EQ(run("restore_call=0004").output,
              see_other("/cgi-bin/ansamatweb?not_restored=0004#notice"))
        << name;
    EXPECT_EQ(snapshot(dir.path()), before) << name;
    EXPECT_EQ(messages(restore_line),
              (std::vector<std::string>{restore_line,
                                        " Error: Call 0004 not restored - the data directory "
                                        "holds a call of that number"}))
        << name;
    // Takes the blocking entry away so that the next name is tested by itself. Call 0004 is still
    // in the trashcan for the next round, because each restore before was refused.
    fs::remove_all(dir.path() + name);
  }
}

TEST_F(CallActionsTest, RestoreAcrossFileSystemsCopiesAndAFailedCopyKeepsTheTrashcansFile) {
  mounted_tmpfs data(dir.path() + "small/", "64k");
  if (!data.mounted()) GTEST_SKIP() << "no tmpfs mount here (needs root)";
  // Only the data directory moves to the small file system; the trashcan and the log stay in the
  // test's directory.
  configure("ansamat_path=" + dir.path() + "small/\r\n");
  add_full_call("trash/", "0004");
  add_call(dir, "trash/", {.rec_time = "5", .number = "0002"});
  dir.write("trash/CALL0002.WAV", std::string(200 * 1024, 'w'));  // more than the data holds
  auto trash = snapshot(dir.path());

  EXPECT_EQ(run("restore_call=0004").output,
            see_other("/cgi-bin/ansamatweb?restored=0004#call0004"));
  for (const char* name : {"CALL0004.IDX", "CALL0004.WAV", "CALL0004.ALW", "CALL0004.MP3"}) {
    EXPECT_EQ(dir.read(std::string("small/") + name), trash[std::string("trash/") + name]);
    EXPECT_FALSE(dir.exists(std::string("trash/") + name)) << name;
  }

  // The index fits and is restored while the WAV does not and stays in the trashcan, so the notice
  // speaks of a restore in part. The redirect leads to the notice, as the call is not complete.
  EXPECT_EQ(run("restore_call=0002").output,
            see_other("/cgi-bin/ansamatweb?restored_in_part=0002#notice"));
  EXPECT_EQ(dir.read("trash/CALL0002.WAV"), trash["trash/CALL0002.WAV"]);
  EXPECT_FALSE(dir.exists("small/CALL0002.WAV"));  // no broken copy in the data directory
  EXPECT_EQ(dir.read("small/CALL0002.IDX"), trash["trash/CALL0002.IDX"]);
  const std::string line = "Restore call (IDX,WAV,ALW,MP3) from trashcan: 0002.";
  EXPECT_EQ(messages(line),
            (std::vector<std::string>{line, " Error: Cant restore CALL0002.WAV from trashcan"}));
}

TEST_F(CallActionsTest, EmptyingTheTrashcanAsksWithTheNumberOfCalls) {
  auto question = [&](const std::string& calls) {
    return question_start("Empty the trashcan") +
           crlf_lines({"<table border=1 align=center><tr><td><h2><br><b>&nbsp;Are you sure to "
                       "delete " +
                           calls + " in the trashcan?&nbsp;</b></h2></td></tr></table>",
                       cannot_be_undone, "<center><br><br><br>"}) +
           crlf_lines(answers("del_trash", ""));
  };
  // The trashcan is not empty on disk, as the fixture's .keep lies in it, but that is no call and
  // the count is 0.
  EXPECT_EQ(run("ask_del_trash").output, question("all 0 calls"));
  // Counted by call number, whatever members a call has; other files are not calls.
  for (const char* name : {"CALL0001.IDX", "call0001.wav", "CALL0002.MP3",
                           "sortrule.sem.192.168.1.20", "notes.txt", "CALL0003.TXT"})
    dir.write(std::string("trash/") + name, "x");
  auto before = snapshot(dir.path());
  // CALL0001.IDX and call0001.wav are one call despite their case, and the lone CALL0002.MP3 is
  // the second. The sort rule, the notes and the TXT file add nothing. With that MP3 gone, the
  // wording changes to the singular.
  EXPECT_EQ(run("ask_del_trash").output, question("all 2 calls"));
  fs::remove(dir.path() + "trash/CALL0002.MP3");
  EXPECT_EQ(run("ask_del_trash").output, question("the 1 call"));
  EXPECT_EQ(messages("Ask for deleting all files in trashcan."),
            (std::vector<std::string>{"Ask for deleting all files in trashcan."}));
  // The test removed this file itself, so it is taken out of the expectation; the questions must
  // not have changed anything.
  before.erase("trash/CALL0002.MP3");
  EXPECT_EQ(snapshot(dir.path()), before);
  // Who may not empty it is not asked: the list.
  configure("limit_for_ip\r\n");
  dir.write("amw_limited.cfg", "192.168.1.20|Privat\r\n");
  EXPECT_NE(run("ask_del_trash").output.find("BEGIN CALLS TABLE"), std::string::npos);
}

TEST_F(CallActionsTest, NoticesNameOnlyAFourDigitCallNumber) {
  add_call(dir, "", {.number = "0001"});
  const std::string plain_list = run("").output;
  const std::string before_form = "\r\n<form id=\"several\"";
  auto with_notice = [&](const std::string& line) {
    std::string page = plain_list;
    // The search string begins with CR LF, so adding 2 places the notice at the start of the
    // form's line; the notice brings its own line end. Comparing whole pages shows that the rest
    // of the list is the same with and without it.
    page.insert(page.find(before_form) + 2, line + "\r\n");
    return page;
  };
  // No call 0004 exists in either directory, so the notice has no caller or date to give and falls
  // back to the number.
  EXPECT_EQ(
      run("moved=0004").output,
      with_notice("<p id=\"notice\" align=center><b>Call 0004 moved to the trashcan.</b> "
                  "<a class=\"answer undo\" href=\"/cgi-bin/ansamatweb?restore_call=0004\">Undo</a>"
                  "</p>"));
  EXPECT_EQ(run("restored=0004").output,
            with_notice("<p id=\"notice\" align=center><b>Call 0004 restored.</b></p>"));
  EXPECT_EQ(run("not_restored=0004").output,
            with_notice("<p id=\"notice\" align=center><b>Call 0004 not restored: the data "
                        "directory holds a call of that number.</b></p>"));
  // A link from elsewhere cannot make the page say more.
  for (const char* query :
       {"moved=<b>1</b>", "moved=%3Cb%3E", "restored=12", "moved=", "restored=0004%22"})
    EXPECT_EQ(run(query).output, plain_list) << query;
}

// A notice names the call as the owner knows it: who called and when. Once the call is back
// (Back to the notice after its Undo) the notice says so and offers no second Undo.
TEST_F(CallActionsTest, MoveNoticeNamesCallerDateAndTimeAndKnowsWhenTheCallIsBack) {
  add_call(dir, "", {.number = "0001"});
  add_call(dir, "trash/",
           {.caller = "Anna M\x81ller <a>",
            .date = "14.06.2003",
            .time = "13:05:41",
            .rec_time = "5",
            .number = "0016"});
  // No caller and no recording: the notice says "Call" instead of "Message" and "an unknown
  // caller" for the empty name.
  add_call(dir, "trash/", {.caller = "", .rec_time = "0", .number = "0017"});
  const std::string plain_list = run("").output;
  const std::string before_form = "\r\n<form id=\"several\"";
  // Cuts the notice out of the page, from its opening tag to the line end before the form; a page
  // without a notice gives an empty string.
  auto notice_of = [&](const std::string& query) {
    const std::string page = run(query).output;
    const size_t start = page.find("<p id=\"notice\"");
    return start == std::string::npos ? "" : page.substr(start, page.find(before_form) - start);
  };
  const std::string undo =
      "<a class=\"answer undo\" href=\"/cgi-bin/ansamatweb?restore_call=0016\">Undo</a>";
  // The byte 0x81 comes out as an umlaut and the angle brackets are escaped. The year and the
  // seconds are dropped: 14.06.2003 and 13:05:41 become 14.06. and 13:05.
  EXPECT_EQ(notice_of("moved=0016"),
            "<p id=\"notice\" align=center><b>Message from Anna M&uuml;ller &lt;a&gt;, 14.06. "
            "13:05, moved to the trashcan.</b> " +
                undo + "</p>");
  EXPECT_EQ(notice_of("moved=0017"),
            "<p id=\"notice\" align=center><b>Call from an unknown caller, 07.03. 09:05, moved "
            "to the trashcan.</b> <a class=\"answer undo\" "
            "href=\"/cgi-bin/ansamatweb?restore_call=0017\">Undo</a></p>");
  // The checks below need the call back in the data directory, so the test ends here if the
  // restore fails.
  ASSERT_EQ(run("restore_call=0016").output,
            see_other("/cgi-bin/ansamatweb?restored=0016#call0016"));
  EXPECT_EQ(notice_of("restored=0016"),
            "<p id=\"notice\" align=center><b>Message from Anna M&uuml;ller &lt;a&gt;, 14.06. "
            "13:05, restored.</b></p>");
  const std::string back =
      "<p id=\"notice\" align=center><b>Message from Anna M&uuml;ller &lt;a&gt;, 14.06. 13:05, "
      "is back in the calls list already.</b></p>";
  // The same address as before the restore, as when the browser goes back. The call now lies in
  // the data directory, so the text changes and the Undo link is gone.
  EXPECT_EQ(notice_of("moved=0016"), back);
  auto files = snapshot(dir.path());
  EXPECT_EQ(notice_of("restore_call=0016"), back);
  EXPECT_EQ(snapshot(dir.path()), files);
}

// The in-page player's report: a posted "heard=NNNN" sets the flag of a new recording, leaves
// a heard one as it is byte for byte (never the toggle of "change="), and answers one line of
// plain text; a link, another site or a call that is not there changes nothing.
TEST_F(CallActionsTest, PlayedToTheEndSetsHeardAndAnswersOneLine) {
  add_call(dir, "", {.rec_time = "5", .number = "0001", .heard = "0"});
  add_call(dir, "", {.rec_time = "5", .number = "0002", .heard = "1"});
  const std::string plain_ok = "Content-Type: text/plain\r\n\r\nok\r\n";
  // Posts a body instead of sending a query and goes past run, so the log is not emptied between
  // these requests and the exit code is not checked.
  auto post = [&](const std::string& body, std::map<std::string, std::string> environment = {}) {
    environment["ANSAMAT"] = dir.path();
    return run_cgi({.program = "ansamatweb", .environment = environment, .body = body}).output;
  };
  EXPECT_EQ(post("heard=0001"), plain_ok);
  EXPECT_EQ(dir.read("CALL0001.IDX"),
            index_file({.rec_time = "5", .number = "0001", .heard = "1", .voice = "0"}));
  EXPECT_EQ(messages("Heard to the end 0001"), (std::vector<std::string>{"Heard to the end 0001"}));
  // The index as it is before the report; a call already heard must come out with exactly these
  // bytes.
  const std::string heard = dir.read("CALL0002.IDX");
  EXPECT_EQ(post("heard=0002"), plain_ok);
  EXPECT_EQ(dir.read("CALL0002.IDX"), heard);
  EXPECT_EQ(post("heard=0001"), plain_ok);  // once more: still heard
  EXPECT_EQ(dir.read("CALL0001.IDX"),
            index_file({.rec_time = "5", .number = "0001", .heard = "1", .voice = "0"}));

  // A new, unheard call for the refusals: if one of them were carried out, its flag would turn to
  // 1 and the last comparison would fail.
  add_call(dir, "", {.rec_time = "5", .number = "0003", .heard = "0"});
  const std::string unheard = dir.read("CALL0003.IDX");
  struct {
    const char* what;
    std::string answer;
  } refused[] = {
      {"a link", run("heard=0003").output},
      {"another site", post("heard=0003", {{"HTTP_SEC_FETCH_SITE", "cross-site"}})},
  };
  // Call 0003 does exist, but a report that comes as a link gets the same answer as one for a
  // missing call.
  EXPECT_EQ(refused[0].answer, "Content-Type: text/plain\r\n\r\nRefused: no such call\r\n");
  EXPECT_EQ(refused[1].answer,
            "Content-Type: text/plain\r\n\r\nRefused: a request from another site\r\n");
  EXPECT_EQ(post("heard=0009"), "Content-Type: text/plain\r\n\r\nRefused: no such call\r\n");
  EXPECT_EQ(dir.read("CALL0003.IDX"), unheard);
}

}  // namespace
}  // namespace amw::test
