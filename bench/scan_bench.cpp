// The reading of scanned sheets, measured: accuracy on synthetic pages with
// exact ground truth, and speed against the mere decoding of the same images.
//
//   scan_bench accuracy easy|hard PAGES SEED   -> "pages P unread U boxes B right R uncertain N
//   silent S" scan_bench speed FOLDER PAGES THREADS      -> "decode SECONDS read SECONDS pages P"
#include "paper_fixture.h"
#include "scan_pages.h"

#include <QGuiApplication>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

using namespace talora;
using namespace talora::testing;
using scanning::BoxState;

namespace {

// The tally of one page, or of the whole run once the pages are added up. A box adds to at most
// one of right, uncertain and silent; one expected Cancelled but read Empty adds to boxes alone.
struct Counts {
    long pages = 0, unread = 0, boxes = 0, right = 0, uncertain = 0, silent = 0;
};

// Cross, Tick and LightPencil all fall to the default and must read as Ticked, as would a new Mark
// without its own case.
BoxState expected(Mark m) {
    switch (m) {
    case Mark::None:
        return BoxState::Empty;
    case Mark::Fill:
        return BoxState::Cancelled;
    default:
        return BoxState::Ticked;
    }
}

int accuracy(bool hard, int pages, unsigned seed) {
    const auto records = recordsOf(paperQuestions());
    const scanning::SheetCode code{"PAPIER.QCM", scanning::questionsFingerprint(records), 1, {}};
    const double dpi = hard ? 150 : 300;
    const auto a4 = scanning::sheetLayout(records, scanning::Paper::A4);
    const auto letter = scanning::sheetLayout(records, scanning::Paper::Letter);
    const cv::Mat pageA4 = renderedSheet(a4, code, dpi, scanning::Paper::A4);
    const cv::Mat pageLetter = renderedSheet(letter, code, dpi, scanning::Paper::Letter);
    Counts total;
    std::mutex lock;
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < pages; i = next++) {
            // The generator is seeded per page, so a page does not depend on which thread draws
            // it: seed 1, page 3 gives 7919 + 3 = 7922. Moving or adding a draw below changes the
            // pages a seed stands for.
            std::mt19937 random(seed * 7919 + static_cast<unsigned>(i));
            std::uniform_real_distribution<double> u(0, 1);
            const bool onLetter = u(random) < 0.3;
            const auto& layout = onLetter ? letter : a4;
            // A cv::Mat copy shares its pixels, so without the clone the marks of this page would
            // land on the blank sheet all threads start from.
            cv::Mat page = (onLetter ? pageLetter : pageA4).clone();
            std::vector<MarkedBox> marks;
            std::vector<Mark> truth(layout.boxes.size(), Mark::None);
            for (std::size_t b = 0; b < layout.boxes.size(); ++b) {
                const double r = u(random);
                Mark m = Mark::None;
                // One draw per box against rising bounds: 15% Cross, 10% Tick, 7% LightPencil
                // (Cross when easy), 6% Fill, and the remaining 62% stay empty. A draw of 0.28
                // passes 0.15 and 0.25 and stops at 0.32.
                if (r < 0.15) {
                    m = Mark::Cross;
                } else if (r < 0.25) {
                    m = Mark::Tick;
                } else if (r < 0.32) {
                    m = hard ? Mark::LightPencil : Mark::Cross;
                } else if (r < 0.38) {
                    m = Mark::Fill;
                }
                truth[b] = m;
                if (m != Mark::None) {
                    marks.push_back({static_cast<int>(b), m});
                }
            }
            drawMarks(page, layout, dpi, marks, static_cast<std::uint32_t>(random()));
            Damage d;
            d.rotation = (u(random) * 2 - 1) * (hard ? 8 : 3);
            d.noise = u(random) * 8;
            d.upsideDown = u(random) < 0.2;
            // Up to here both levels make the same draws, so one seed gives easy and hard the same
            // paper sizes, noise and upside-down pages. The easy level leaves the fields below at
            // their defaults.
            if (hard) {
                d.perspective = u(random) * 0.05;
                d.shadow = u(random) * 0.4;
                d.blur = u(random) * 1.0;
                d.jpegQuality = 40;
                d.oneBit = u(random) < 0.25;
                d.paper = 200 + u(random) * 55;
                d.desk = u(random) < 0.3 ? 30 + u(random) * 60 : -1; // a photo on a dark desk
            }
            const cv::Mat scan = damaged(page, d, static_cast<std::uint32_t>(random()));
            Counts c;
            c.pages = 1;
            const auto found = scanning::findSheet(scan);
            // An unread page adds nothing to boxes, so the box counts cover the found sheets only
            // and must be judged together with unread.
            if (found.kind != scanning::PageKind::Sheet) {
                c.unread = 1;
                std::fprintf(stderr,
                             "unread page %d (%d): rotation %.1f perspective %.3f shadow %.2f blur "
                             "%.2f noise %.1f paper %.0f 1-bit %d upside down %d letter %d\n",
                             i, static_cast<int>(found.kind), d.rotation, d.perspective, d.shadow,
                             d.blur, d.noise, d.paper, d.oneBit ? 1 : 0, d.upsideDown ? 1 : 0,
                             onLetter ? 1 : 0);
            } else {
                const auto read = scanning::readBoxes(scan, found, layout);
                for (std::size_t b = 0; b < read.size(); ++b) {
                    ++c.boxes;
                    const auto want = expected(truth[b]);
                    if (read[b].state == want) {
                        ++c.right;
                    } else if (read[b].state == BoxState::Uncertain) {
                        ++c.uncertain;
                        if (std::getenv("TALORA_SCAN_BENCH_TELL") != nullptr) {
                            std::fprintf(
                                stderr, "page %d box %zu mark %d: darkness %.3f inked %.3f\n", i, b,
                                static_cast<int>(truth[b]), read[b].darkness, read[b].inked);
                        }
                    } else if ((want == BoxState::Ticked) != (read[b].state == BoxState::Ticked)) {
                        // A wrong reading without a warning that also changes whether the box is
                        // ticked: Fill read as Ticked, or Cross read as Empty. Empty and Cancelled
                        // taken for each other do not count here.
                        ++c.silent;
                    }
                }
            }
            // The boxes were counted in the page's own c, so the lock is taken once per page and
            // not per box.
            const std::lock_guard guard(lock);
            total.pages += c.pages;
            total.unread += c.unread;
            total.boxes += c.boxes;
            total.right += c.right;
            total.uncertain += c.uncertain;
            total.silent += c.silent;
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown; one thread then does all the
    // work.
    for (unsigned t = 0; t < std::max(1U, std::thread::hardware_concurrency()); ++t) {
        threads.emplace_back(work);
    }
    for (auto& t : threads) {
        t.join();
    }
    std::printf("pages %ld unread %ld boxes %ld right %ld uncertain %ld silent %ld\n", total.pages,
                total.unread, total.boxes, total.right, total.uncertain, total.silent);
    return 0;
}

int speed(const std::string& folder, int pages, int threads) {
    const auto records = recordsOf(paperQuestions());
    const auto layout = scanning::sheetLayout(records, scanning::Paper::A4);
    std::filesystem::create_directories(folder);
    for (int i = 0; i < pages; ++i) {
        const auto path = folder + "/page" + std::to_string(i) + ".png";
        // A page already in the folder is used as it is, so a second run skips the rendering;
        // after a change to the drawing, the folder must be emptied first.
        if (std::filesystem::exists(path)) {
            continue;
        }
        const scanning::SheetCode code{
            "PAPIER.QCM", scanning::questionsFingerprint(records), i + 1, {}};
        cv::Mat page = renderedSheet(layout, code, 300);
        drawMarks(page, layout, 300, {{1, Mark::Cross}, {7, Mark::Tick}, {9, Mark::Fill}},
                  static_cast<unsigned>(i));
        cv::imwrite(path, damaged(page, {.rotation = 1.5, .noise = 4}, static_cast<unsigned>(i)));
    }
    const auto timed = [&](bool read) {
        std::atomic<int> next{0};
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (int i = next++; i < pages; i = next++) {
                    auto file =
                        scanning::ScanFile::open(folder + "/page" + std::to_string(i) + ".png");
                    // std::get throws when open gave anything but a file, and an exception leaving
                    // a thread ends the program, so no time is printed for an incomplete run.
                    const auto& scan = std::get<std::unique_ptr<scanning::ScanFile>>(file);
                    const cv::Mat gray = scan->page(0).gray;
                    if (read) {
                        const auto found = scanning::findSheet(gray);
                        if (found.kind != scanning::PageKind::Sheet) {
                            // Skipping a page here would make the reading look faster than it is,
                            // so a sheet that is not found stops the bench.
                            std::abort();
                        }
                        (void)scanning::readBoxes(gray, found, layout);
                    }
                }
            });
        }
        for (auto& t : pool) {
            t.join();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double decode = timed(false);
    // This pass decodes again before it reads, so the reading alone costs the difference: decode
    // 2.0 and read 5.0 mean 3.0 seconds.
    const double read = timed(true);
    std::printf("decode %.3f read %.3f pages %d\n", decode, read, pages);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is made, since Qt picks its platform plugin there;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "accuracy") {
        // Any word other than hard runs the easy level.
        return accuracy(args[1] == "hard", std::stoi(args[2]),
                        static_cast<unsigned>(std::stoul(args[3])));
    }
    if (args.size() == 4 && args[0] == "speed") {
        return speed(args[1], std::stoi(args[2]), std::stoi(args[3]));
    }
    std::fprintf(stderr,
                 "usage : scan_bench accuracy easy|hard PAGES SEED | speed DOSSIER PAGES FILS\n");
    return 2;
}
