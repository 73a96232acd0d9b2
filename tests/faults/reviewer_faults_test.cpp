// What a teacher meets when the class folder or the printer lets the reviewer
// down: a sheet removed after it was picked, a folder it may not read, a
// printer that fails half-way through a class. And, over a whole review and
// both correction runs (the core's and the program's own headless commands),
// the reviewer never writes anything into the class folder.
#include "answer_sheet_file.h"
#include "correction_runs.h"
#include "marking/answer_file_search.h"
#include "marking/messages.h"
#include "marking/tally.h"
#include "questionnaire_file.h"
#include "recording_printer.h"
#include "results.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace talora;
using namespace talora::testing;
namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// Runs body in a child process that may not bypass file permissions (as root
// it becomes the user "nobody" first); its exit status, or 99 when it died.
int withoutPrivileges(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(98);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// The sample class in a fresh folder.
struct ClassFixture : ReviewFixture {
    RecordingPrinter printer;
    CorrectionSeams seams;
    std::function<std::optional<std::string>()> chooser;

    ClassFixture() {
        for (const auto& file : samples::sampleClass()) {
            put(file.name, file.bytes);
        }
        seams.chooseQuestionnaire = [this](bool) -> std::optional<std::string> {
            return folder.prefix() + "GEO.QCM";
        };
        seams.chooseAnswerFile = [this] { return chooser(); };
    }
};

} // namespace

TEST(ReviewerFaults, AnAnswerFileRemovedAfterTheChooserIsReportedAndNothingPrints) {
    ClassFixture f;
    // The chooser lists ALICE.REP; by the time the teacher presses OK another
    // machine has deleted it.
    f.chooser = [&]() -> std::optional<std::string> {
        fs::remove(f.folder.path() / "ALICE.REP");
        return "ALICE.REP";
    };
    EXPECT_FALSE(CorrectOneAnswerFile(*f.state, f.context, f.printer, f.seams));
    EXPECT_EQ(f.boxes.texts(), Texts{std::string(text::OpenAnswerFileFailed)});
    EXPECT_EQ(f.printer.jobs, 0);

    // The view command meets the same: the previous sheet stays on show.
    f.state->answerFileName = "BRUNO.REP";
    ASSERT_TRUE(ReadAnswerSheet(*f.state, f.context));
    fs::remove(f.folder.path() / "BRUNO.REP");
    f.boxes.boxes.clear();
    EXPECT_FALSE(ReadAnswerSheet(*f.state, f.context));
    EXPECT_EQ(f.boxes.texts(), Texts{std::string(text::OpenAnswerFileFailed)});
    EXPECT_EQ(f.state->sheet.pupilName.view(), "Bruno Petit");
}

TEST(ReviewerFaults, AQuestionnaireFolderWithoutReadPermission) {
    struct Case {
        const char* name;
        fs::perms mode;
        bool loads;  // the questionnaire can still be opened
        int reports; // reports printed by the all-files run
    };
    const Case cases[] = {
        // Neither listed nor entered: nothing can be opened.
        {"no access at all", fs::perms::none, false, 0},
        // Entered but not listed: the questionnaire opens, no sheet is found.
        {"not listable", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassFixture f;
        fs::permissions(f.folder.path(), c.mode);
        const int result = withoutPrivileges([&] {
            f.state->questionnaire.path = f.folder.prefix() + "GEO.QCM";
            if (LoadQuestionnaire(*f.state, f.context) != c.loads) {
                return 1;
            }
            const Texts expected =
                c.loads ? Texts{} : Texts{std::string(text::OpenQuestionnaireFailed)};
            if (f.boxes.texts() != expected) {
                return 2;
            }
            if (!sortedAnswerFiles(f.folder.prefix()).empty()) {
                return 3;
            }
            f.boxes.boxes.clear();
            const bool ran = CorrectAllAnswerFiles(*f.state, f.context, f.printer, f.seams);
            if (ran != c.loads || f.printer.jobs != c.reports ||
                f.printer.ended != f.printer.jobs) {
                return 4;
            }
            return 0;
        });
        fs::permissions(f.folder.path(), fs::perms::owner_all);
        EXPECT_EQ(result, 0);
    }
}

namespace {
// A printer that jams in the middle of one job (its drawing calls fail from
// the given one on) and is cleared before the next, as a paper jam.
class JammingPrinter final : public Printer {
public:
    JammingPrinter(int job, int fromCall) : jamJob_(job), fromCall_(fromCall) {}
    void setTitle(std::string_view t) override { real.setTitle(t); }
    bool beginDoc() override {
        ++job_;
        call_ = 0;
        return real.beginDoc();
    }
    bool setFontName(std::string_view n) override { return ok() && real.setFontName(n); }
    bool setFontSize(int p) override { return ok() && real.setFontSize(p); }
    bool rectangle(int l, int t, int r, int b) override {
        return ok() && real.rectangle(l, t, r, b);
    }
    bool textOut(int x, int y, std::string_view text) override {
        return ok() && real.textOut(x, y, text);
    }
    int pageHeight() override { return real.pageHeight(); }
    int pageWidth() override { return real.pageWidth(); }
    bool newPage() override { return ok() && real.newPage(); }
    bool moveTo(int x, int y) override { return ok() && real.moveTo(x, y); }
    bool lineTo(int x, int y) override { return ok() && real.lineTo(x, y); }
    bool endDoc() override { return real.endDoc(); }
    [[nodiscard]] bool printing() const override { return real.printing(); }
    RecordingPrinter real;

private:
    bool ok() { return job_ != jamJob_ || call_++ < fromCall_; }
    int jamJob_, fromCall_;
    int job_ = 0;
    int call_ = 0;
};
} // namespace

TEST(ReviewerFaults, APrinterThatFailsMidClassEndsEveryJobAndTheRunGoesOn) {
    ClassFixture f;
    // A report of the sample class takes some 150 drawing calls: the jam
    // comes in the middle of the second report.
    JammingPrinter printer(2, 70);
    EXPECT_FALSE(CorrectAllAnswerFiles(*f.state, f.context, printer, f.seams));
    // Eight sheets of GEO.QCM (EMMA.REP answers another questionnaire).
    EXPECT_EQ(printer.real.jobs, 8);
    EXPECT_EQ(printer.real.ended, 8);
    EXPECT_FALSE(printer.printing());
    EXPECT_EQ(f.boxes.texts(), Texts{std::string(text::ReportFailed)});
    // Seven reports are whole: they end with their mark.
    int whole = 0;
    for (const auto& call : printer.real.calls) {
        whole +=
            call.rfind("text 70 ", 0) == 0 && call.find("Note proposée : ") != std::string::npos;
    }
    EXPECT_EQ(whole, 7);
}

namespace {

struct FileState {
    std::string bytes;
    fs::perms mode;
    fs::file_time_type written;
    friend bool operator==(const FileState&, const FileState&) = default;
};

std::map<std::string, FileState> snapshot(const fs::path& folder) {
    std::map<std::string, FileState> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto bytes = readBytes(entry.path());
        out[fs::relative(entry.path(), folder).string()] = {std::string(bytes.begin(), bytes.end()),
                                                            entry.status().permissions(),
                                                            fs::last_write_time(entry.path())};
    }
    return out;
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ReviewerFaults, TheReviewerWritesNothingToTheClassFolder) {
    ClassFixture f;
    TempFolder out;
    // A read-only copy of the class folder, as on a teacher's share.
    for (const auto& entry : fs::directory_iterator(f.folder.path())) {
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions(f.folder.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const auto before = snapshot(f.folder.path());
    ASSERT_EQ(before.size(), samples::sampleClass().size());

    // The whole review in the core: every sheet viewed, its results, "next".
    f.state->questionnaire.path = f.folder.prefix() + "GEO.QCM";
    ASSERT_TRUE(LoadQuestionnaire(*f.state, f.context));
    for (const auto& name : sortedAnswerFiles(f.folder.prefix())) {
        f.state->answerFileName = name;
        if (ReadAnswerSheet(*f.state, f.context)) {
            BuildSheetView(*f.state);
            BuildResultsView(*f.state, f.context);
        }
    }
    f.chooser = [] { return std::optional<std::string>("DAVID.REP"); };
    EXPECT_TRUE(CorrectOneAnswerFile(*f.state, f.context, f.printer, f.seams));
    CorrectAllAnswerFiles(*f.state, f.context, f.printer, f.seams);
    EXPECT_EQ(f.printer.jobs, 9);

    // The program's own commands, reports to PDF files in another folder.
    const std::string qcm = "'" + f.folder.prefix() + "GEO.QCM'";
    const std::string quiet = " >/dev/null 2>&1";
    const std::string program = std::string("QT_QPA_PLATFORM=offscreen HOME='") +
                                out.path().string() + "' '" TALOVUE_BINARY "'";
    EXPECT_EQ(run(program + " --results " + qcm + " ALICE.REP" + quiet), 0);
    EXPECT_EQ(run(program + " --show " + qcm + " HUGO.REP" + quiet), 0);
    EXPECT_EQ(run(program + " --print " + qcm + " INES.REP --printer 'pdf:" + out.path().string() +
                  "'" + quiet),
              0);
    EXPECT_EQ(run(program + " --print-all " + qcm + " --printer 'pdf:" + out.path().string() + "'" +
                  quiet),
              0);
    int pdfs = 0;
    for (const auto& entry : fs::directory_iterator(out.path())) {
        pdfs += entry.path().extension() == ".pdf";
    }
    EXPECT_EQ(pdfs, 9);

    EXPECT_TRUE(snapshot(f.folder.path()) == before) << "the class folder was changed";
    fs::permissions(f.folder.path(), fs::perms::owner_all);
}
