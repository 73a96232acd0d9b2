// The all-files run with its reports drawn side by side against the same run
// with one report after the other: the same files under the same names, the
// same pages, the same messages in the same order, the same progress and the
// same state afterwards, failures in the middle included.
#include "correction_runs.h"
#include "marking/answer_file_search.h"
#include "marking/tally.h"
#include "pdf_printer.h"
#include "printer.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

using namespace talora;
using namespace talora::testing;
namespace fs = std::filesystem;

namespace {

using Texts = std::vector<std::string>;

// A class of 14 sheets of T.QCM (three questions, so that some reports take a
// second page on a short page), two of another questionnaire, an entry that
// cannot be opened, in the folder's own order.
struct ClassFixture : ReviewFixture {
    ClassFixture() {
        std::vector<samples::Question> questions;
        for (int q = 0; q < 3; ++q) {
            questions.push_back({"Question " + std::to_string(q + 1) + " ?",
                                 {{"oui", true}, {"non"}, {"peut-être", true}, {"jamais"}}});
        }
        putQuestionnaire("T.QCM", questions);
        for (int i = 0; i < 14; ++i) {
            const std::string name = "E" + std::to_string(i) + ".REP";
            putSheet(name, {.pupil = "Élève n°" + std::to_string(i),
                            .questionnaire = i == 5 ? "t.qcm" : "T.QCM",
                            .helpCalls = std::to_string(i % 3),
                            .answers = std::string{static_cast<char>(i % 16),
                                                   static_cast<char>((i * 3) % 16),
                                                   static_cast<char>((i * 5) % 16)}});
        }
        putSheet("X.REP", {.pupil = "Xav", .questionnaire = "AUTRE.QCM"});
        putSheet("Y.REP", {.pupil = "Yan", .questionnaire = "AUTRE.QCM"});
        fs::create_directory(folder.path() / "DOSSIER.REP");
    }
};

// What a run gave, to compare.
struct RunResult {
    bool allWell = false;
    Texts messages;
    std::vector<std::pair<int, int>> progress;
    Texts events; // the boxes and the progress, as they came
    int hourglassOn = 0, hourglassOff = 0;
    std::string lastPupil, lastQuestionnaire;
    Tally tally;
    bool operator==(const RunResult&) const = default;
};

RunResult runClass(ClassFixture& f, Printer& printer, int threads) {
    RunResult result;
    CorrectionSeams seams;
    seams.chooseQuestionnaire = [&](bool) { return std::optional(f.folder.prefix() + "T.QCM"); };
    seams.chooseAnswerFile = [] { return std::optional<std::string>(); };
    seams.hourglass = [&](bool on) { (on ? result.hourglassOn : result.hourglassOff)++; };
    seams.progress = [&](int done, int found) {
        result.progress.emplace_back(done, found);
        result.events.push_back(std::to_string(done) + "/" + std::to_string(found));
    };
    f.boxes.onShow = [&](const MessageBoxRequest& box) {
        result.events.push_back(box.text + (box.detail.empty() ? "" : " / " + box.detail));
    };
    seams.reportThreads = threads;
    f.boxes.boxes.clear();
    f.state = std::make_unique<ReviewState>();
    result.allWell = CorrectAllAnswerFiles(*f.state, f.context, printer, seams);
    result.messages = f.boxes.texts();
    result.lastPupil = std::string(f.state->sheet.pupilName.view());
    result.lastQuestionnaire = std::string(f.state->sheet.questionnaireName.view());
    result.tally = f.state->tally;
    return result;
}

// A PDF's bytes without its creation date, the one thing two runs never share.
std::string pdfWithoutDate(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        if (line.find("/CreationDate") == std::string::npos) {
            out << line << '\n';
        }
    }
    return out.str();
}

std::map<std::string, std::string> pdfFolder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = pdfWithoutDate(entry.path());
    }
    return files;
}

TEST(ClassPrint, PdfFolderSideBySideIsTheSameAsInTurn) {
    ClassFixture f;
    // The reports' names: numbered in the folder's order, the third number
    // already taken.
    Texts expected;
    for (const auto& name : searchAnswerFiles(f.folder.prefix())) {
        if (name.starts_with("E")) {
            const int number = static_cast<int>(expected.size()) + (expected.size() >= 2 ? 2 : 1);
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%04d", number);
            expected.push_back(std::string(prefix) + "-Eleve n" + name.substr(1, name.size() - 5) +
                               ".pdf");
        }
    }
    ASSERT_EQ(expected.size(), 14u);
    const std::string taken = "0003" + expected[2].substr(4);
    std::map<std::string, std::string> outputs[2];
    RunResult results[2];
    for (int side = 0; side < 2; ++side) {
        const fs::path out = f.folder.path() / ("pdf" + std::to_string(side));
        fs::create_directory(out);
        // A name already taken: both runs skip the same number.
        std::ofstream(out / taken) << "someone's";
        PdfPrinter printer(out);
        results[side] = runClass(f, printer, side == 0 ? 1 : 4);
        outputs[side] = pdfFolder(out);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(outputs[1], outputs[0]);
    // 14 reports and the file that was there.
    ASSERT_EQ(outputs[0].size(), 15u);
    EXPECT_EQ(outputs[0][taken], "someone's\n");
    EXPECT_FALSE(results[0].allWell); // the folder entry
    EXPECT_EQ(results[0].messages, Texts{"Impossible d'ouvrir le fichier. Passage au suivant..."});
    EXPECT_EQ(results[0].hourglassOn, 14);
    EXPECT_EQ(results[0].progress.back(), std::make_pair(17, 17));
    Texts names;
    for (const auto& [name, bytes] : outputs[1]) {
        if (name != taken) {
            names.push_back(name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// A printer that writes each job's calls down and fails some jobs by their
// title: "Élève n°3" cannot begin, "Élève n°8" (or the title given) fails at
// its second text. It
// draws its jobs itself; the printer after it detaches every job onto one of
// its own, to end in a scrambled order.
class ScriptedPrinter final : public Printer {
public:
    struct Job {
        std::string title;
        Texts calls;
    };
    explicit ScriptedPrinter(int height = 700, std::string failsMidway = "\xC9l\xE8ve n\xB0\x38")
        : height_(height), failsMidway_(std::move(failsMidway)) {}

    void setTitle(std::string_view title) override {
        current_ = std::make_shared<Job>();
        current_->title = std::string(title);
        jobs.push_back(current_);
    }
    bool beginDoc() override { return log("begin", current_->title != "\xC9l\xE8ve n\xB0\x33"); }
    bool setFontName(std::string_view name) override { return log("font " + std::string(name)); }
    bool setFontSize(int points) override { return log("size " + std::to_string(points)); }
    bool rectangle(int l, int t, int r, int b) override {
        return log("rect " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) +
                   " " + std::to_string(b));
    }
    bool textOut(int x, int y, std::string_view text) override {
        const bool fails = current_->title == failsMidway_ && ++texts_ == 2;
        return log("text " + std::to_string(x) + " " + std::to_string(y) + " " + std::string(text),
                   !fails);
    }
    int pageHeight() override { return height_; }
    int pageWidth() override { return 2480; }
    bool newPage() override { return log("newpage"); }
    bool moveTo(int x, int y) override {
        return log("moveto " + std::to_string(x) + " " + std::to_string(y));
    }
    bool lineTo(int x, int y) override {
        return log("lineto " + std::to_string(x) + " " + std::to_string(y));
    }
    bool endDoc() override {
        texts_ = 0;
        return log("end");
    }
    [[nodiscard]] bool printing() const override { return false; }

    std::vector<std::shared_ptr<Job>> jobs;

private:
    bool log(std::string call, bool ok = true) {
        current_->calls.push_back(std::move(call) + (ok ? "" : " (refused)"));
        return ok;
    }
    int height_;
    std::string failsMidway_;
    int texts_ = 0;
    std::shared_ptr<Job> current_;
};

// Draws on a printer of its own after a pause that scrambles the ends.
class ScriptedJob final : public DetachedJob {
public:
    ScriptedJob(int number, int height, std::string failsMidway)
        : number_(number), printer_(height, std::move(failsMidway)) {}
    bool run(const std::function<bool(Printer&)>& draw) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(((number_ * 7) % 5) * 4));
        return draw(printer_);
    }
    [[nodiscard]] std::string lastError() const override { return {}; }
    // The job's calls once drawn.
    [[nodiscard]] std::shared_ptr<ScriptedPrinter::Job> job() const { return printer_.jobs.at(0); }

private:
    int number_;
    ScriptedPrinter printer_;
};

// Keeps the jobs' records alive past the pool, which destroys its jobs.
class KeptJob final : public DetachedJob {
public:
    explicit KeptJob(std::shared_ptr<ScriptedJob> job) : job_(std::move(job)) {}
    bool run(const std::function<bool(Printer&)>& draw) override { return job_->run(draw); }
    [[nodiscard]] std::string lastError() const override { return {}; }

private:
    std::shared_ptr<ScriptedJob> job_;
};

class KeepingPrinter final : public Printer {
public:
    explicit KeepingPrinter(int height, std::string failsMidway = "\xC9l\xE8ve n\xB0\x38")
        : height_(height), failsMidway_(std::move(failsMidway)) {}
    void setTitle(std::string_view) override {}
    bool beginDoc() override { return false; }
    bool setFontName(std::string_view) override { return false; }
    bool setFontSize(int) override { return false; }
    bool rectangle(int, int, int, int) override { return false; }
    bool textOut(int, int, std::string_view) override { return false; }
    int pageHeight() override { return height_; }
    int pageWidth() override { return 2480; }
    bool newPage() override { return false; }
    bool moveTo(int, int) override { return false; }
    bool lineTo(int, int) override { return false; }
    bool endDoc() override { return false; }
    [[nodiscard]] bool printing() const override { return false; }
    std::unique_ptr<DetachedJob> detachJob(std::string_view) override {
        jobs.push_back(
            std::make_shared<ScriptedJob>(static_cast<int>(jobs.size()), height_, failsMidway_));
        return std::make_unique<KeptJob>(jobs.back());
    }
    std::vector<std::shared_ptr<ScriptedJob>> jobs;

private:
    int height_;
    std::string failsMidway_;
};

std::vector<ScriptedPrinter::Job>
calls(const std::vector<std::shared_ptr<ScriptedPrinter::Job>>& j) {
    std::vector<ScriptedPrinter::Job> out;
    for (const auto& job : j) {
        out.push_back(*job);
    }
    return out;
}

bool operator==(const ScriptedPrinter::Job& a, const ScriptedPrinter::Job& b) {
    return a.title == b.title && a.calls == b.calls;
}

TEST(ClassPrint, FailingJobsSideBySideGiveTheSameCallsAndMessagesInTheSameOrder) {
    ClassFixture f;
    ScriptedPrinter inTurn;
    const RunResult serial = runClass(f, inTurn, 0); // the printer draws its jobs itself
    for (int threads : {2, 5}) {
        SCOPED_TRACE(threads);
        KeepingPrinter sideBySide(700);
        const RunResult parallel = runClass(f, sideBySide, threads);
        EXPECT_EQ(parallel, serial);
        std::vector<std::shared_ptr<ScriptedPrinter::Job>> drawn;
        for (const auto& job : sideBySide.jobs) {
            drawn.push_back(job->job());
        }
        EXPECT_EQ(calls(drawn), calls(inTurn.jobs));
    }
    // Two reports failed (one at its beginning, one in its middle, ended all
    // the same), each told where its sheet stands, with the folder entry's.
    Texts expected;
    for (const auto& name : searchAnswerFiles(f.folder.prefix())) {
        if (name == "E3.REP" || name == "E8.REP") {
            expected.push_back("Erreur dans la proc\xC3\xA9"
                               "dure \"Corrige_Imprime\"");
        } else if (name == "DOSSIER.REP") {
            expected.push_back("Impossible d'ouvrir le fichier. Passage au suivant...");
        }
    }
    EXPECT_EQ(serial.messages, expected);
    EXPECT_EQ(inTurn.jobs.size(), 14u);
    bool sawSecondPage = false;
    for (const auto& job : inTurn.jobs) {
        const auto& c = job->calls;
        if (job->title == "\xC9l\xE8ve n\xB0\x33") {
            EXPECT_EQ(c, Texts{"begin (refused)"});
        } else {
            EXPECT_EQ(c.back(), "end");
        }
        sawSecondPage = sawSecondPage || std::count(c.begin(), c.end(), "newpage") > 0;
    }
    EXPECT_TRUE(sawSecondPage);
}

// The last report of the run fails in its middle: the state it leaves (the
// results the window shows next) is the serial run's, the sheet's whole counts.
TEST(ClassPrint, ALastReportFailingMidwayLeavesTheSameStateSideBySide) {
    ClassFixture f;
    std::string last;
    for (const auto& name : searchAnswerFiles(f.folder.prefix())) {
        if (name.size() > 5 && name[0] == 'E' && name.ends_with(".REP")) {
            last = "\xC9l\xE8ve n\xB0" + name.substr(1, name.size() - 5);
        }
    }
    ASSERT_FALSE(last.empty());
    ScriptedPrinter inTurn(700, last);
    const RunResult serial = runClass(f, inTurn, 0);
    KeepingPrinter sideBySide(700, last);
    const RunResult parallel = runClass(f, sideBySide, 3);
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(serial.tally, CountSheet(f.state->questionnaire, f.state->sheet));
    EXPECT_EQ(serial.lastPupil, last);
}

} // namespace
