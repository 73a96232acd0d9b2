// The reviewer's timings, each against a bare baseline on the same machine:
//
//   reviewer_bench [Google Benchmark options]
//       reading and counting a 20-question answer sheet (open, six lines with
//       the DOS rules, match rule, counts) against a bare open-read-close of
//       the same bytes; prints the two times and their ratio last.
//   reviewer_bench --make-class FOLDER N
//       writes a class folder: a 20-question GEO.QCM, its scale and N sheets.
//   reviewer_bench --pdf-loop TRACE FOLDER [THREADS]
//       draws every job of a printer trace (the trace:FILE printer's lines)
//       into one PDF file each with a bare QPdfWriter, A4 at 300 dots per
//       inch, the same texts, fonts, frames and lines, on THREADS threads
//       (default: one per usable core): the floor under the correction run's
//       PDF output. Prints jobs and seconds.
#include "answer_sheet_file.h"
#include "marking/tally.h"
#include "questionnaire_file.h"
#include "sample_class.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace talora;
namespace fs = std::filesystem;

namespace {

std::vector<samples::Question> twentyQuestions() {
    std::vector<samples::Question> out;
    const auto geography = samples::geographyQuestions();
    for (int i = 0; i < 20; ++i) {
        out.push_back(geography[static_cast<std::size_t>(i) % geography.size()]);
    }
    return out;
}

std::string twentyAnswers(int seed) {
    std::string answers;
    for (int q = 0; q < 20; ++q) {
        // Never 13 or 26: the line runs to its end.
        int byte = (seed * 37 + q * 11) % 256;
        if (byte == 13 || byte == 26) {
            byte = 5;
        }
        answers += static_cast<char>(byte);
    }
    return answers;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void makeClass(const fs::path& folder, int sheets) {
    fs::create_directories(folder);
    writeFile(folder / "GEO.QCM", samples::questionnaireFile(twentyQuestions()));
    writeFile(folder / "GEO.BAR", "1&-0.5~-1#-0.5\r\n");
    for (int i = 0; i < sheets; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "E%04d.REP", i);
        writeFile(folder / name, samples::answerFile({.pupil = "Élève " + std::to_string(i),
                                                      .questionnaire = "GEO.QCM",
                                                      .helpCalls = std::to_string(i % 4),
                                                      .answers = twentyAnswers(i)}));
    }
}

struct SheetFixture {
    fs::path folder;
    std::unique_ptr<ReviewState> state = std::make_unique<ReviewState>();
    SheetFixture() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        folder = base / ("talora-bench-" + std::to_string(::getpid()));
        makeClass(folder, 1);
        state->questionnaire.path = (folder / "GEO.QCM").string();
        state->answerFileName = "E0000.REP";
    }
    ~SheetFixture() { fs::remove_all(folder); }
};

class QuietBoxes final : public MessageBoxes {
public:
    void show(const MessageBoxRequest&) override { ++shown; }
    int shown = 0;
};

void BM_ReadAndCountSheet(benchmark::State& s) {
    SheetFixture f;
    QuietBoxes boxes;
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    if (!LoadQuestionnaire(*f.state, context)) {
        s.SkipWithError("questionnaire not loaded");
        return;
    }
    for (auto _ : s) {
        const bool read = ReadAnswerSheet(*f.state, context);
        const Tally tally = CountSheet(f.state->questionnaire, f.state->sheet);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(tally);
    }
    if (boxes.shown != 0) {
        s.SkipWithError("the sheet was refused");
    }
}
BENCHMARK(BM_ReadAndCountSheet);

void BM_BareRead(benchmark::State& s) {
    SheetFixture f;
    const std::string path = (f.folder / "E0000.REP").string();
    char buffer[4096];
    for (auto _ : s) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            total += n;
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BareRead);

// Keeps each benchmark's real time per iteration while printing as usual.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
            unit = benchmark::GetTimeUnitString(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::string unit;
};

// Draws one job of a printer trace into its own PDF file with a bare
// QPdfWriter. The trace printer's lines: "title T", "begin", "fontname N",
// "fontsize P", "rect L T R B", "text X Y T", "moveto X Y", "lineto X Y",
// "newpage", "end".
void drawJob(const std::vector<std::string>& lines, const fs::path& file) {
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    QFont font("Arial");
    font.setPointSize(10);
    QPointF pen;
    for (const auto& line : lines) {
        const auto blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        std::istringstream args(rest);
        if (word == "begin") {
            writer = std::make_unique<QPdfWriter>(QString::fromStdString(file.string()));
            writer->setResolution(300);
            writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                              QMarginsF(0, 0, 0, 0)));
            painter.begin(writer.get());
            painter.setFont(font);
        } else if (word == "fontname") {
            font.setFamily(QString::fromStdString(rest));
            painter.setFont(font);
        } else if (word == "fontsize") {
            int points = 10;
            args >> points;
            font.setPointSize(points);
            painter.setFont(font);
        } else if (word == "rect") {
            int l, t, r, b;
            args >> l >> t >> r >> b;
            painter.drawRect(QRect(QPoint(l, t), QPoint(r, b)));
        } else if (word == "text") {
            int x, y;
            args >> x >> y;
            std::string text;
            std::getline(args, text);
            if (!text.empty() && text.front() == ' ') {
                text.erase(0, 1);
            }
            const QFontMetricsF metrics(painter.font(), writer.get());
            painter.drawText(QPointF(x, y + metrics.ascent()), QString::fromStdString(text));
        } else if (word == "moveto") {
            int x, y;
            args >> x >> y;
            pen = QPointF(x, y);
        } else if (word == "lineto") {
            int x, y;
            args >> x >> y;
            painter.drawLine(pen, QPointF(x, y));
            pen = QPointF(x, y);
        } else if (word == "newpage") {
            writer->newPage();
        } else if (word == "end") {
            painter.end();
            writer.reset();
        }
    }
}

// Every job of the trace, each in its own file, on `threads` threads (0: one
// per usable core). Prints jobs and seconds.
int pdfLoop(const std::string& traceFile, const fs::path& folder, int threads) {
    std::ifstream in(traceFile);
    std::vector<std::vector<std::string>> jobs;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("title ", 0) == 0 || jobs.empty()) {
            jobs.emplace_back();
        }
        jobs.back().push_back(line);
    }
    fs::create_directories(folder);
    if (threads <= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        threads = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    }
    const auto started = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (std::size_t j; (j = next++) < jobs.size();) {
                drawJob(jobs[j], folder / ("job" + std::to_string(j + 1) + ".pdf"));
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%zu jobs in %.3f s on %d threads\n", jobs.size(), seconds, threads);
    return jobs.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make-class") == 0) {
        makeClass(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--pdf-loop") == 0) {
        QGuiApplication app(argc, argv);
        return pdfLoop(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 0);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter; // plain text: the script keeps its last line
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto counted = reporter.times.find("BM_ReadAndCountSheet");
    const auto bare = reporter.times.find("BM_BareRead");
    if (counted != reporter.times.end() && bare != reporter.times.end()) {
        std::printf("read and count a 20-question sheet: %.0f %s; bare read of the same bytes: "
                    "%.0f %s; ratio %.2f\n",
                    counted->second, reporter.unit.c_str(), bare->second, reporter.unit.c_str(),
                    counted->second / bare->second);
    }
    benchmark::Shutdown();
    return 0;
}
