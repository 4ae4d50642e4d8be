#include "bot/DataDirectory.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DataDirectory, OptionWinsOverEverything)
{
    QTemporaryDir program;
    EXPECT_EQ(ChooseDataDirectory(std::string("/srv/bot"), program.path().toStdString()), fs::path("/srv/bot"));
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
    const fs::path chosen = ChooseDataDirectory(std::nullopt, program.path().toStdString());
    ::chmod(program.path().toLocal8Bit().constData(), 0700);
    EXPECT_EQ(chosen, fs::path(data.path().toStdString()) / "parrox");
    EXPECT_TRUE(fs::is_directory(chosen));
}

TEST(DataDirectory, XdgDataHomeOrTheDefaultUnderHome)
{
    struct Case {
        const char* xdgDataHome;
        const char* expected;
    };
    const ScopedVariable home("HOME", "/home/bot");
    for (const Case& c : {Case{"/data", "/data/parrox"}, Case{nullptr, "/home/bot/.local/share/parrox"},
                          Case{"", "/home/bot/.local/share/parrox"},
                          Case{"relative/path", "/home/bot/.local/share/parrox"}}) {
        const ScopedVariable xdg("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ(XdgDataDirectory(), fs::path(c.expected)) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }
}

}  // namespace
