// Links in folders that several users share, as the temporary folder is: the cases every
// writer that follows links itself is judged on.  Root makes, inside a folder of the test's
// own, a folder every user may write to with the sticky bit (owned by another user), one
// without the sticky bit and one with it that only its group may write to, a folder only
// root may enter holding a file only root may read, and links to that file owned by root,
// by the shared folder's owner or by a third user.  The owners are numbers with no
// account: the rule for links in such folders compares owners only.  Only root may give a
// link to another user: elsewhere the test skips.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/test_files.h"

namespace qyrtest {

constexpr uid_t kSharedFolderOwner = 61001, kThirdUser = 61002;

constexpr const char* kNoLinksOfOthers = "only root, knowing the other users, may make a link that is another user's";

// Whether the process may give a link in Folder to the other users (root, with those users
// known to the system's user namespace): tried on a link of its own.
inline bool MayGiveLinksAway(const std::filesystem::path& Folder) {
  if (::geteuid() != 0) return false;
  const std::filesystem::path probe = Folder / ".probe-link";
  std::error_code ec;
  std::filesystem::create_symlink("nowhere", probe, ec);
  const bool may = !ec && ::lchown(probe.c_str(), kThirdUser, kThirdUser) == 0 &&
                   ::lchown(probe.c_str(), kSharedFolderOwner, kSharedFolderOwner) == 0;
  std::filesystem::remove(probe, ec);
  return may;
}

// A writer under test.  Save writes its new content under Name and gives back "" when it
// did, else the message of its refusal (the test checks the class of the refusal).
struct TSharedLinkWriter {
  std::function<std::string(const std::string& Name)> Save;
  std::function<bool(const std::string& Content)> IsNew;
  bool NamesTheLink = true;       // a refusal's message names the link refused
  bool FollowsMissingFile = true;  // a link to a missing file is followed (and makes it)
};

// "" when Save returns, else the message of the exception of class E it raises.
template <class E>
std::string RefusalOf(const std::function<void()>& Save) {
  try {
    Save();
  } catch (const E& e) {
    return e.Message();
  }
  return std::string();
}

namespace detail {

inline int EntriesOf(const std::filesystem::path& Folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder)) ++n;
  return n;
}

}  // namespace detail

// Runs every case in a fresh set of folders inside Root (an absolute, link-free path).
// A link followed: the file behind receives the new content and the links stay.  A link
// refused: the message names it, the file keeps its content and rights, the links stay and
// nothing is made or left in any folder.
inline void CheckSharedLinkCases(const std::filesystem::path& Root, const TSharedLinkWriter& Writer) {
  namespace fs = std::filesystem;
  const uid_t me = ::geteuid();
  struct TLink {
    const char* Name;  // from Root
    const char* Text;  // "<root>" stands for Root
    uid_t Owner;
  };
  const struct {
    const char* What;
    std::vector<TLink> Links;
    const char* Saved;    // from Root
    const char* File;     // the file the links lead to, from Root
    const char* Refused;  // the link refused, from Root; nullptr: followed
  } cases[] = {
      {"the saver's own link in a shared folder", {{"shared/report.txt", "<root>/secret/file.txt", me}},
       "shared/report.txt", "secret/file.txt", nullptr},
      {"the shared folder owner's link", {{"shared/report.txt", "<root>/secret/file.txt", kSharedFolderOwner}},
       "shared/report.txt", "secret/file.txt", nullptr},
      {"a third user's link in a shared folder", {{"shared/report.txt", "<root>/secret/file.txt", kThirdUser}},
       "shared/report.txt", "secret/file.txt", "shared/report.txt"},
      {"a third user's relative link in a shared folder", {{"shared/report.txt", "../secret/file.txt", kThirdUser}},
       "shared/report.txt", "secret/file.txt", "shared/report.txt"},
      {"a third user's link to a missing file in a shared folder",
       {{"shared/report.txt", "<root>/secret/new.txt", kThirdUser}}, "shared/report.txt", "secret/new.txt",
       "shared/report.txt"},
      {"a third user's link in a folder without the sticky bit", {{"plain/report.txt", "<root>/secret/file.txt", kThirdUser}},
       "plain/report.txt", "secret/file.txt", nullptr},
      {"a third user's link in a sticky folder only its group writes to",
       {{"team/report.txt", "<root>/secret/file.txt", kThirdUser}}, "team/report.txt", "secret/file.txt", nullptr},
      {"a chain whose second link is a third user's in a shared folder",
       {{"plain/start.txt", "<root>/shared/mid.txt", me}, {"shared/mid.txt", "<root>/secret/file.txt", kThirdUser}},
       "plain/start.txt", "secret/file.txt", "shared/mid.txt"},
      {"a chain whose second link is the shared folder owner's",
       {{"plain/start.txt", "<root>/shared/mid.txt", me},
        {"shared/mid.txt", "<root>/secret/file.txt", kSharedFolderOwner}},
       "plain/start.txt", "secret/file.txt", nullptr},
  };
  const auto expand = [&](std::string Text) {
    if (Text.rfind("<root>", 0) == 0) Text = Root.string() + Text.substr(6);
    return Text;
  };
  const char* const folders[] = {"shared", "plain", "team", "secret"};
  for (const auto& c : cases) {
    if (!Writer.FollowsMissingFile && std::string(c.File) != "secret/file.txt") continue;
    SCOPED_TRACE(c.What);
    for (const char* f : folders) fs::remove_all(Root / f);
    const auto folder = [&](const char* Name, mode_t Mode, uid_t Owner) {
      fs::create_directory(Root / Name);
      ASSERT_EQ(::chown((Root / Name).c_str(), Owner, Owner), 0);
      ASSERT_EQ(::chmod((Root / Name).c_str(), Mode), 0);
    };
    folder("shared", 01777, kSharedFolderOwner);
    folder("plain", 0777, kSharedFolderOwner);
    folder("team", 01770, kSharedFolderOwner);
    folder("secret", 0700, me);
    const fs::path secret = Root / "secret/file.txt";
    WriteText(secret.string(), "old\r\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    for (const TLink& l : c.Links) {
      fs::create_symlink(expand(l.Text), Root / l.Name);
      ASSERT_EQ(::lchown((Root / l.Name).c_str(), l.Owner, l.Owner), 0);
    }
    std::vector<int> before;
    for (const char* f : folders) before.push_back(detail::EntriesOf(Root / f));

    const std::string saved = (Root / c.Saved).string();
    const std::string refusal = Writer.Save(saved);
    for (const TLink& l : c.Links) {
      EXPECT_TRUE(fs::is_symlink(Root / l.Name)) << l.Name;
      EXPECT_EQ(fs::read_symlink(Root / l.Name).string(), expand(l.Text)) << l.Name;
    }
    if (c.Refused) {
      EXPECT_FALSE(refusal.empty()) << "saved through " << c.Refused;
      if (Writer.NamesTheLink) {
        EXPECT_NE(refusal.find('"' + (Root / c.Refused).string() + '"'), std::string::npos) << refusal;
      }
      EXPECT_EQ(ReadAll(secret.string()), "old\r\n");
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_TRUE(Writer.IsNew(ReadAll((Root / c.File).string())));
    }
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Nothing made beside any file, and no file made where a refused link leads.
    std::vector<int> after;
    for (const char* f : folders) after.push_back(detail::EntriesOf(Root / f));
    EXPECT_EQ(after, before);
  }
  for (const char* f : folders) fs::remove_all(Root / f);
}

}  // namespace qyrtest
