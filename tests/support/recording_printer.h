#pragma once
// A printer that records every call as a trace line (UTF-8), with a chosen
// page size and a call at which it starts to fail.

#include "printer.h"

#include <string>
#include <vector>

namespace talora::testing {

class RecordingPrinter final : public Printer {
public:
    RecordingPrinter(int width = 2480, int height = 3508) : width_(width), height_(height) {}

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

    std::vector<std::string> calls;
    int jobs = 0;        // jobs begun
    int ended = 0;       // jobs ended
    int failAtCall = -1; // the drawing call (counted from 0, over all jobs) that fails first
    bool refuseBegin = false;

    // The text lines drawn, without their positions.
    [[nodiscard]] std::vector<std::string> texts() const;

private:
    bool record(std::string line);
    int width_, height_;
    bool printing_ = false;
    int drawingCalls_ = 0;
};

} // namespace talora::testing
