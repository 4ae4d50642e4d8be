/*
 * Tests how the data folder is chosen. ChooseDataDirectory takes a --data-dir value first,
 * resolving a relative one against the current directory. Otherwise it uses the program's folder
 * when that is writable and not a system folder, or a system folder that already holds phrase
 * files. Failing both, it uses the XdgDataDirectory folder, creating it. XdgDataDirectory uses
 * XDG_DATA_HOME when it is absolute, and otherwise HOME/.local/share, with parrox appended.
 * ScopedVariable lets the tests set these environment variables.
 */
#include "bot/DataDirectory.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
public:
    // A null value unsets the variable, which stands for "not set at all", as distinct from an
    // empty string.
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it had none.
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDirectory, OptionWinsOverEverything)
{
    QTemporaryDir program;
    EXPECT_EQ(ChooseDataDirectory(std::string("/srv/bot"), program.path().toStdString()), fs::path("/srv/bot"));
    // A relative option is resolved against the current directory.
    EXPECT_EQ(ChooseDataDirectory(std::string("data"), program.path().toStdString()), fs::current_path() / "data");
}

TEST(DataDirectory, WritableProgramFolderIsUsed)
{
    QTemporaryDir program;
    EXPECT_EQ(ChooseDataDirectory(std::nullopt, program.path().toStdString()), fs::path(program.path().toStdString()));
}

TEST(DataDirectory, UnwritableProgramFolderGivesTheUsersDataFolderCreated)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    QTemporaryDir program;
    QTemporaryDir data;
    const ScopedVariable xdg("XDG_DATA_HOME", data.path().toLocal8Bit().constData());
    ASSERT_EQ(::chmod(program.path().toLocal8Bit().constData(), 0500), 0);
    // Permissions are restored right after the call, before any check, so the folder can always be
    // removed.
    const fs::path chosen = ChooseDataDirectory(std::nullopt, program.path().toStdString());
    ::chmod(program.path().toLocal8Bit().constData(), 0700);
    EXPECT_EQ(chosen, fs::path(data.path().toStdString()) / "parrox");
    // The fallback folder is created, not just named.
    EXPECT_TRUE(fs::is_directory(chosen));
}

TEST(DataDirectory, XdgDataHomeOrTheDefaultUnderHome)
{
    struct Case {
        const char* xdgDataHome;
        const char* expected;
    };
    const ScopedVariable home("HOME", "/home/bot");
    // An empty or relative XDG_DATA_HOME is treated as if it were unset.
    for (const Case& c : {Case{"/data", "/data/parrox"}, Case{nullptr, "/home/bot/.local/share/parrox"},
                          Case{"", "/home/bot/.local/share/parrox"},
                          Case{"relative/path", "/home/bot/.local/share/parrox"}}) {
        const ScopedVariable xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(XdgDataDirectory(), fs::path(c.expected)) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }
}

// An installed program's folder is never the data folder, even where it may be written (as by
// root): /var/tmp is a system folder that anyone may write. A copy that already keeps its phrase
// files beside itself goes on using them.
TEST(DataDirectory, SystemFolderIsTheDataFolderOnlyWhereItHoldsPhraseFiles)
{
    // /var/tmp lies under the system top folder /var and can be written by anyone, so a writable
    // program folder is still refused.
    QTemporaryDir program(QStringLiteral("/var/tmp/parrox-program-XXXXXX"));
    ASSERT_TRUE(program.isValid());
    QTemporaryDir data;
    const ScopedVariable xdg("XDG_DATA_HOME", data.path().toLocal8Bit().constData());
    const fs::path programDir = program.path().toStdString();
    const fs::path usersFolder = fs::path(data.path().toStdString()) / "parrox";

    EXPECT_EQ(ChooseDataDirectory(std::nullopt, programDir), usersFolder);
    EXPECT_EQ(ChooseDataDirectory(std::nullopt, "/usr/bin"), usersFolder);
    // Choosing a folder writes nothing into the program's folder.
    EXPECT_TRUE(fs::is_empty(programDir));
    // Any one of these phrase files is enough to keep a system folder as the data folder.
    for (const char* name : {"cnt.bt", "f1.bt", "f2.bt"}) {
        QTemporaryDir copy(QStringLiteral("/var/tmp/parrox-copy-XXXXXX"));
        ASSERT_TRUE(copy.isValid());
        std::ofstream(fs::path(copy.path().toStdString()) / name) << "2";
        EXPECT_EQ(ChooseDataDirectory(std::nullopt, copy.path().toStdString()), fs::path(copy.path().toStdString()))
            << name;
    }
}

TEST(DataDirectory, SystemFoldersAreTheRootAndEverythingUnderTheSystemsTopFolders)
{
    // Matching goes by whole path components ("/usrlocal" is not under "/usr"). A trailing slash
    // is allowed, ".." is resolved before the test, and the symbolic link below is followed.
    const struct {
        const char* folder;
        bool system;
    } cases[] = {
        {"/", true},
        {"/usr/bin", true},
        {"/usr/local/bin", true},
        {"/usr/games", true},
        {"/bin", true},
        {"/sbin/", true},
        {"/lib64", true},
        {"/lib/x86_64-linux-gnu", true},
        {"/opt/parrox/bin", true},
        {"/etc/parrox", true},
        {"/var/lib/parrox", true},
        {"/home/bob/parrox", false},
        {"/srv/bots/parrox", false},
        {"/tmp/parrox", false},
        {"/usrlocal/parrox", false},
        {"/home/bob/../../usr/bin", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSystemFolder(c.folder), c.system) << c.folder;
    }

    QTemporaryDir links;
    const fs::path link = fs::path(links.path().toStdString()) / "bin";
    fs::create_directory_symlink("/usr/bin", link);
    EXPECT_TRUE(IsSystemFolder(link)) << "a link to a system folder";
}

}  // namespace
