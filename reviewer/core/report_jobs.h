#pragma once
// Reports drawn side by side. The all-files run records each report in the
// folder's order, hands it to a few drawing threads, each report on a printer
// of its own, and takes the reports' ends back in the folder's order, so that
// what the teacher sees and what the printer gets is what one report after
// the other gives.

#include "printer.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talora {

struct RecordedCall {
    enum class Op : std::uint8_t {
        Title,
        Begin,
        FontName,
        FontSize,
        Rect,
        Text,
        NewPage,
        MoveTo,
        LineTo,
        End
    };
    Op op = Op::Begin;
    int a = 0, b = 0, c = 0, d = 0;
    std::string text; // Windows-1252 bytes
};

// A printer that only writes the calls down, on a page of a fixed size. Every
// call succeeds: the printer that draws the recording later answers for it.
class RecordingJobPrinter final : public Printer {
public:
    RecordingJobPrinter(int width, int height) : width_(width), height_(height) {}

    void setTitle(std::string_view ansiTitle) override;
    bool beginDoc() override;
    bool setFontName(std::string_view name) override;
    bool setFontSize(int points) override;
    bool rectangle(int left, int top, int right, int bottom) override;
    bool textOut(int x, int y, std::string_view ansiText) override;
    int pageHeight() override { return height_; }
    int pageWidth() override { return width_; }
    bool newPage() override;
    bool moveTo(int x, int y) override;
    bool lineTo(int x, int y) override;
    bool endDoc() override;
    [[nodiscard]] bool printing() const override { return printing_; }

    // The calls so far, handed over; the recorder starts empty again.
    std::vector<RecordedCall> take();

private:
    void add(RecordedCall call) { calls_.push_back(std::move(call)); }
    int width_, height_;
    bool printing_ = false;
    std::vector<RecordedCall> calls_;
};

// Draws a recording on a printer as the report drew it: a job that cannot
// begin stops there; after a call that fails the drawing stops and the job is
// ended normally. True when every call succeeded.
bool replayJob(const std::vector<RecordedCall>& calls, Printer& printer);

// A few threads that draw detached jobs; the ends are taken in the order the
// jobs were given.
class ReportPool {
public:
    // threads: 0 for one per processor core.
    explicit ReportPool(int threads);
    ~ReportPool(); // waits for the jobs given and not taken
    ReportPool(const ReportPool&) = delete;
    ReportPool& operator=(const ReportPool&) = delete;

    [[nodiscard]] int threads() const { return static_cast<int>(workers_.size()); }
    // Jobs given and not yet taken.
    [[nodiscard]] std::size_t waiting() const;

    void give(std::unique_ptr<DetachedJob> job, std::vector<RecordedCall> calls);

    struct Outcome {
        bool printed = false;
        std::string error;
    };
    // Waits for the oldest job not yet taken to end. keepAlive, when set, is
    // called every few milliseconds meanwhile (a window handles its events).
    Outcome takeOldest(const std::function<void()>& keepAlive);

private:
    struct Entry {
        std::unique_ptr<DetachedJob> job;
        std::vector<RecordedCall> calls;
        bool started = false;
        bool ended = false;
        Outcome outcome;
    };
    void work();

    mutable std::mutex mutex_;
    std::condition_variable toDraw_;
    std::condition_variable drawn_;
    std::deque<std::shared_ptr<Entry>> entries_; // in the order given
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace talora
