/*
 * Turns each session event into one line of French text and writes it to the stream given to the
 * observer. eventLine() builds the text without writing it, and pupilChanged() passes it to
 * line(), which adds the line end.
 */
#include "session_console.h"

#include "terminal_text.h"

namespace talora::session {

std::string eventLine(SessionEvent event, const PupilStatus& pupil) {
    const std::string name = terminalText(pupil.name);
    const int calls = pupil.state.helpCalls;
    const std::string progress = " (" + std::to_string(pupil.state.answered) + "/" +
                                 std::to_string(pupil.state.questions) + " réponses, " +
                                 std::to_string(calls) +
                                 (calls > 1 ? " appels à l'aide)" : " appel à l'aide)");
    switch (event) {
    case SessionEvent::Offered:
        return "en attente : " + name + progress;
    case SessionEvent::Joined:
        return "rejoint : " + name;
    case SessionEvent::Resumed:
        return "reprend : " + name + progress;
    case SessionEvent::Answered:
        return "réponse : " + name + progress;
    case SessionEvent::Help:
        return "aide : " + name + progress;
    case SessionEvent::HandedIn:
        return "remis : " + name + " (" + terminalText(pupil.state.file) + ")";
    case SessionEvent::Lost:
        return "connexion perdue : " + name;
    case SessionEvent::Back:
        return "de retour : " + name;
    }
    // Reached when no case matches; the line is then the bare name.
    return name;
}

void ConsoleObserver::pupilChanged(SessionEvent event, const PupilStatus& pupil) {
    line(eventLine(event, pupil));
}

void ConsoleObserver::line(const std::string& text) {
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    // A stream that goes to a pipe is buffered in blocks: without the flush, a script would see
    // the events late.
    std::fflush(out_);
}

} // namespace talora::session
