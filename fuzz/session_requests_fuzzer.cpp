// The class session's request handling over any request: the method, the
// path, the headers and the body as sent, always from the local network to
// the right Host and, unless the input names its own, with the token of a
// pupil who joined. Every answer is one of the statuses the interface gives,
// every refusal a JSON object with its French reason, every reply's JSON
// whole; another pupil's pass never changes, and nothing but answer files
// is ever written into the questionnaire's folder.
//
// Input: the method, a LF, the path, a LF, then "Name: value" header lines
// until an empty line; the rest is the body.
#include "fuzz_support.h"
#include "sample_class.h"
#include "session_http.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <set>

using namespace talora;
using namespace talora::session;
using namespace talora::fuzzing;

namespace {

class CountingRandom final : public taker::RandomSource {
public:
    std::uint64_t next() override { return state_ += 0x9E3779B97F4A7C15ull; }

private:
    std::uint64_t state_ = 11;
};

struct World {
    std::filesystem::path folder = makeSandbox("session");
    std::filesystem::path classFolder = folder / "CLASSE";
    taker::FixedClock clock{SheetTime{2027, 1, 5, 9, 0, 7}};
    taker::HostAnswerOutput output;
    CountingRandom random;
    std::unique_ptr<ClassSession> session;
    std::unique_ptr<SessionHttp> http;
    QByteArray token;
    std::filesystem::path otherJournal;
    std::string otherJournalText;

    World() {
        std::filesystem::create_directories(classFolder);
        auto questions = samples::geographyQuestions();
        questions.resize(4);
        writeFile(classFolder / "GEO.QCM", samples::questionnaireFile(questions));
        session = std::make_unique<ClassSession>(
            std::get<taker::TestFile>(taker::openTest((classFolder / "GEO.QCM").string())),
            SessionPorts{clock, output, (folder / "state").string(), random}, SessionRules{},
            "123456");
        http = std::make_unique<SessionHttp>(*session, QStringList{QStringLiteral("10.0.0.2:80")});
        // Another pupil, whose token the input never has.
        const auto other = std::get<Joined>(session->join("123456", "Autre", "10.0.0.8", {}));
        session->answer(*session->passOf(other.token), 1, {2});
        const auto joined = std::get<Joined>(session->join("123456", "Alice", "10.0.0.9", {}));
        token = QByteArray::fromStdString(joined.token);
        for (const auto& e : std::filesystem::directory_iterator(folder / "state")) {
            if (e.path().filename().string().find("AUTRE") != std::string::npos) {
                otherJournal = e.path();
            }
        }
        otherJournalText = readFile(otherJournal);
    }
};

World& world() {
    static World w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    HttpCall call;
    qsizetype at = 0;
    auto nextLine = [&]() -> std::optional<QByteArray> {
        if (at > input.size()) {
            return std::nullopt;
        }
        qsizetype end = input.indexOf('\n', at);
        if (end < 0) {
            end = input.size();
        }
        QByteArray line = input.mid(at, end - at);
        at = end + 1;
        return line;
    };
    call.method = nextLine().value_or(QByteArray());
    call.path = nextLine().value_or(QByteArray());
    bool ownHost = false;
    bool ownToken = false;
    while (const auto line = nextLine()) {
        if (line->isEmpty()) {
            break;
        }
        const qsizetype colon = line->indexOf(':');
        const QByteArray name = colon < 0 ? *line : line->left(colon);
        const QByteArray value = colon < 0 ? QByteArray() : line->mid(colon + 1).trimmed();
        ownHost = ownHost || name.compare("Host", Qt::CaseInsensitive) == 0;
        ownToken = ownToken || name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
                   name.compare("Cookie", Qt::CaseInsensitive) == 0;
        call.headers.emplaceBack(name, value);
    }
    if (!ownHost) {
        call.headers.emplaceBack("Host", "10.0.0.2:80");
    }
    if (!ownToken) {
        call.headers.emplaceBack("Authorization", "Bearer " + w.token);
    }
    call.body = at <= input.size() ? input.mid(at) : QByteArray();
    call.remote = QHostAddress(QStringLiteral("10.0.0.9"));

    const HttpReply reply = w.http->handle(call, {});
    static const std::set<int> statuses = {200, 204, 400, 401, 403, 404, 405,
                                           409, 413, 415, 421, 429, 431, 503};
    FUZZ_CHECK(statuses.count(reply.status) == 1);
    const bool page = reply.status == 200 && !call.path.startsWith("/api/");
    if (reply.status == 204) {
        FUZZ_CHECK(reply.body.isEmpty());
    } else if (!page) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
        FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject());
        if (reply.status >= 400) {
            FUZZ_CHECK(!document.object().value(QStringLiteral("error")).toString().isEmpty());
        }
    }
    FUZZ_CHECK(readFile(w.otherJournal) == w.otherJournalText);
    for (const auto& e : std::filesystem::directory_iterator(w.classFolder)) {
        const std::string name = e.path().filename().string();
        FUZZ_CHECK(
            name == "GEO.QCM" ||
            (name.size() > 4 && name.substr(name.size() - 4) == ".REP" &&
             name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.") == std::string::npos));
    }
    return 0;
}
