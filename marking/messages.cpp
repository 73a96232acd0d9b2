/*
 * Fills a box description and hands it to the context's message boxes; each routine fixes the icon
 * and caption, and the caller gives the text.
 */
#include "marking/messages.h"

#include "marking/review_state.h"

namespace talora {

void ShowErrorBox(const ReviewContext& context, std::string_view message) {
    context.boxes.show({BoxIcon::Error, "Erreur", std::string(message)});
}

void ShowNoticeBox(const ReviewContext& context, std::string_view message,
                   std::string_view detail) {
    context.boxes.show(
        {BoxIcon::None, context.programName, std::string(message), std::string(detail)});
}

// The full stop is added here, so the message comes without one.
void ShowApplicationError(const ReviewContext& context, std::string_view message) {
    context.boxes.show({BoxIcon::Stop, std::string(ApplicationTitle), std::string(message) + "."});
}

} // namespace talora
