// tarvikctl on files in trouble: a full disk in a folder where no temporary
// file can be made, and settings files far beyond any real size.
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "storage/macro_file.h"
#include "storage/profile_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Root may create files anywhere, so as root the program runs as "nobody",
// for whom the folder is read-only as it is for an ordinary user.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::string macroFileOf(int count) {
    std::vector<MacroRecord> macros(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        macros[static_cast<std::size_t>(i)].setName("macro " + std::to_string(i));
    }
    return newMacroFileBytes(macros);
}

void writeFile(const fs::path& path, const std::string& bytes) {
    ASSERT_TRUE(replaceFileAtomically(path, bytes)) << path;
}

struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun runTarvikctl(std::vector<std::string> args, std::function<void()> inChild) {
    args.insert(args.begin(), TARVIKCTL_PROGRAM);
    ChildProcess program(args, [inChild = std::move(inChild)] {
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        inChild();
    });
    program.closeInput();
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (auto line = program.nextLine(deadline)) {
        run.output += *line + "\n";
    }
    if (const auto code = program.waitFor(5s)) {
        run.status = *code;
    }
    return run;
}

TEST(FilesEndToEndTest, AFullDiskLeavesTheMacroFileAsItWasWhenNoTemporaryFileCanBeMade) {
    TempFolder temp;
    const fs::path folder = temp.path() / "program";
    const fs::path runtime = temp.path() / "run";
    fs::create_directories(folder);
    fs::create_directories(runtime);
    writeFile(folder / "config.ini", "[Init]\r\nCurConfig=1\r\nVER_SEL=1\r\n");
    const std::string old = macroFileOf(5);
    writeFile(folder / "Macro_EN.dat", old);
    const fs::path imported = temp.path() / "more.dat";
    writeFile(imported, macroFileOf(12));
    // The disk is full once the file would grow past this many bytes.
    const rlim_t fullAt = 16384;
    ASSERT_LT(old.size(), fullAt);
    ASSERT_GT(fs::file_size(imported), fullAt);

    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        for (const fs::path& path : {folder, folder / "config.ini", folder / "Macro_EN.dat", runtime}) {
            ASSERT_EQ(::chown(path.c_str(), kNobody, kNoGroup), 0) << path;
        }
    }
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    // No temporary file can be made beside the macro file.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);

    const ProgramRun run = runTarvikctl(
        {"--folder", folder.string(), "macros", "import", imported.string()}, [&] {
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("HOME", runtime.c_str(), 1);
            if (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 ||
                           ::setuid(kNobody) != 0)) {
                ::_exit(126);
            }
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fullAt, fullAt};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);

    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("cannot write"), std::string::npos) << run.output;
    const auto kept = readFileBytes(folder / "Macro_EN.dat");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == old) << "the old macros are all there: " << kept->size() << " bytes of "
                              << old.size();
}

TEST(FilesEndToEndTest, ASettingsFileFarBeyondAnyRealSizeIsRefusedWithTheReason) {
    TempFolder temp;
    std::string huge = "[Init]\r\nCurConfig=2\r\n";
    while (huge.size() <= 10 * kMaxProfileFileBytes) {
        huge += "[Config2]\r\nK1=1\r\nK2=2\r\n";
    }
    writeFile(temp.path() / "config.ini", huge);

    const ProgramRun run = runTarvikctl({"--folder", temp.path().string(), "show"}, [] {});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("config.ini is larger than " +
                              std::to_string(kMaxProfileFileBytes) + " bytes"),
              std::string::npos)
        << run.output;
}

}  // namespace
}  // namespace tarvik
