/*
 * Turns HTTP calls into calls on a ClassSession, and its results or refusals into replies.
 * handle() checks the caller's address, the sizes, Host and Origin in that order, then gives /api/
 * paths to api() and the rest to pageFile(). api() settles path and method, lets a join through
 * without a token, and resolves the token to the pass number that the later session calls use. A
 * reply to an answer or help call whose journal lines are not yet on the disk names its pass in
 * awaitsJournalOf, and must wait for syncJournals().
 */
#include "session_http.h"

#include "network_rules.h"
#include "numbers.h"
#include "taker_texts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talora::session {

namespace {

namespace text {
// Sent as the "error" field of a JSON reply; error() decodes these as UTF-8, so the source must
// stay in that encoding.
inline constexpr char NotLocal[] = "Cette séance ne sert que le réseau de l'établissement.";
inline constexpr char WrongHost[] = "Cette adresse ne désigne pas la séance.";
inline constexpr char WrongOrigin[] = "Cette demande ne vient pas de la page de la séance.";
inline constexpr char TooLarge[] = "La demande est trop grande.";
inline constexpr char HeadersTooLarge[] = "Les en-têtes de la demande sont trop grands.";
inline constexpr char NotFound[] = "Cette page n'existe pas.";
inline constexpr char BadMethod[] = "Cette demande n'est pas possible à cette adresse.";
inline constexpr char NotJson[] = "La demande doit être écrite en JSON.";
inline constexpr char BadBody[] = "La demande est mal formée.";
inline constexpr char NoToken[] =
    "Ton accès à la séance n'est plus valable : rejoins-la avec le code et ton nom.";
inline constexpr char NoCsrf[] = "La demande n'a pas la clé de la page de la séance.";
} // namespace text

// Gives the first header of that name, whatever its case. A missing header and an empty one both
// come back empty: use hasHeader() where the difference matters.
QByteArray header(const HttpCall& call, QByteArrayView name) {
    for (const auto& [key, value] : call.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// Needed for Origin: one that is present but empty must still go through the check in handle(),
// not pass as absent.
bool hasHeader(const HttpCall& call, QByteArrayView name) {
    for (const auto& h : call.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

void addCommonHeaders(HttpReply& reply) {
    reply.headers.emplaceBack("X-Content-Type-Options", "nosniff");
    reply.headers.emplaceBack("Referrer-Policy", "no-referrer");
    // Replies carry tokens, CSRF keys and pupils' answers, so no cache may keep them.
    reply.headers.emplaceBack("Cache-Control", "no-store");
}

HttpReply json(int status, const QJsonObject& object) {
    HttpReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    reply.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
    addCommonHeaders(reply);
    return reply;
}

HttpReply error(int status, const char* message) {
    return json(status, QJsonObject{{QStringLiteral("error"), QString::fromUtf8(message)}});
}

HttpReply error(int status, const std::string& message) {
    return json(status, QJsonObject{{QStringLiteral("error"), QString::fromStdString(message)}});
}

// A 204 reply has no body, hence no Content-Type either.
HttpReply noContent() {
    HttpReply reply;
    reply.status = 204;
    addCommonHeaders(reply);
    return reply;
}

// The switch names each kind and has no default, so a compiler can warn when a new kind lacks a
// status; 500 is left for a value outside the enumeration.
int statusOf(Refusal::Kind kind) {
    switch (kind) {
    case Refusal::Kind::WrongCode:
        return 403;
    case Refusal::Kind::BadName:
    case Refusal::Kind::BadAnswer:
        return 400;
    case Refusal::Kind::TooMany:
        return 429;
    case Refusal::Kind::NoPass:
        return 401;
    case Refusal::Kind::NoQuestion:
        return 404;
    case Refusal::Kind::HandedIn:
        return 409;
    case Refusal::Kind::Full:
    case Refusal::Kind::NotWritten:
    case Refusal::Kind::NotKept:
        return 503;
    }
    return 500;
}

HttpReply refused(const Refusal& refusal) {
    return error(statusOf(refusal.kind), refusal.message);
}

// The page's own files, from the program's resources: nothing else is served.
HttpReply pageFile(const QByteArray& path) {
    struct File {
        const char* path;
        const char* resource;
        const char* type;
    };
    static const File files[] = {
        {"/", ":/session/index.html", "text/html; charset=utf-8"},
        {"/app.js", ":/session/app.js", "text/javascript; charset=utf-8"},
        {"/style.css", ":/session/style.css", "text/css; charset=utf-8"},
    };
    for (const File& f : files) {
        // The path is only compared with the table and never becomes part of a file name, so
        // "/../x" simply matches nothing and gets 404. A resource that does not open ends in the
        // same 404.
        if (path == f.path) {
            QFile file(QString::fromLatin1(f.resource));
            if (!file.open(QIODevice::ReadOnly)) {
                break;
            }
            HttpReply reply;
            reply.body = file.readAll();
            reply.headers.emplaceBack("Content-Type", f.type);
            // Only scripts and styles served as files from this origin may run: inline ones in
            // index.html would be blocked, so page code belongs in app.js and its rules in
            // style.css. A resource from another host would be blocked too.
            reply.headers.emplaceBack("Content-Security-Policy",
                                      "default-src 'none'; script-src 'self'; style-src 'self'; "
                                      "img-src 'self'; connect-src 'self'; base-uri 'none'; "
                                      "form-action 'none'; frame-ancestors 'none'");
            reply.headers.emplaceBack("X-Frame-Options", "DENY");
            addCommonHeaders(reply);
            return reply;
        }
    }
    return error(404, text::NotFound);
}

// "/api/question/12" with prefix "/api/question/": 12; nullopt when the rest
// is not a number of one to three digits.
std::optional<std::size_t> numberAfter(const QByteArray& path, QByteArrayView prefix) {
    if (!path.startsWith(prefix)) {
        return std::nullopt;
    }
    const QByteArray rest = path.mid(prefix.size());
    // The length cap keeps the value far inside int. "/api/question/" and "/api/question/1000"
    // give nullopt, match no route and end in 404; "/api/question/0" passes, and the session
    // judges the number.
    if (rest.isEmpty() || rest.size() > 3) {
        return std::nullopt;
    }
    for (const char c : rest) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    const auto parsed = parseInteger<int>(std::string_view(rest.constData(), rest.size()));
    if (!parsed) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(parsed.value);
}

std::optional<QJsonObject> jsonObject(const QByteArray& body) {
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
    // Valid JSON that is an array at the top is refused like broken JSON; the callers answer 400
    // to both.
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// Parameters are accepted, as in "application/json; charset=utf-8", but "application/jsonp" is
// not. A plain HTML form on another site cannot send this type, and a script there must first ask
// by a CORS preflight.
bool isJson(const HttpCall& call) {
    const QByteArray type = header(call, "Content-Type").trimmed().toLower();
    return type == "application/json" || type.startsWith("application/json;");
}

// The cookie's token, or empty.
QByteArray cookieToken(const HttpCall& call) {
    for (const auto& [key, value] : call.headers) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0) {
            continue;
        }
        for (const QByteArray& part : value.split(';')) {
            const QByteArray crumb = part.trimmed();
            // The "=" belongs to the comparison, so a cookie whose name merely begins like this
            // one is passed over.
            const QByteArray name = QByteArray(TokenCookie) + "=";
            if (crumb.startsWith(name)) {
                return crumb.mid(name.size());
            }
        }
    }
    return {};
}

QJsonObject stateObject(const PassState& state) {
    QJsonObject object{{QStringLiteral("questions"), static_cast<qint64>(state.questions)},
                       {QStringLiteral("answered"), static_cast<qint64>(state.answered)},
                       {QStringLiteral("help"), state.helpCalls},
                       {QStringLiteral("handedIn"), state.handedIn}};
    QJsonArray withoutTick;
    for (const std::size_t q : state.withoutTick) {
        withoutTick.append(static_cast<qint64>(q));
    }
    object.insert(QStringLiteral("withoutTick"), withoutTick);
    // The file name exists only after the hand-in, so the key is left out before it, whereas
    // withoutTick is sent even when empty.
    if (state.handedIn) {
        object.insert(QStringLiteral("file"), QString::fromStdString(state.file));
    }
    return object;
}

} // namespace

// Has external linkage, unlike the helpers above, and gives the same 503 as
// Refusal::Kind::NotKept.
HttpReply journalNotKept() {
    return error(503, std::string(taker::text::JournalBroken));
}

// hosts must have the form hostNames() returns, because handle() compares Host and Origin with its
// entries as whole strings.
SessionHttp::SessionHttp(ClassSession& session, QStringList hosts, HttpLimits limits)
    : session_(session), hosts_(std::move(hosts)), limits_(limits) {}

// The checks run before any JSON is read or the session is touched, so a call refused here leaves
// no trace in the session: it neither counts as a join attempt nor marks a pupil as present.
HttpReply SessionHttp::handle(const HttpCall& call, ClassSession::Time now) {
    if (!isLocalNetwork(call.remote)) {
        return error(403, text::NotLocal);
    }
    qsizetype headerBytes = 0;
    for (const auto& [key, value] : call.headers) {
        // A header "Host" with a value of 17 bytes counts 4 + 17 + 4 = 25. A total equal to
        // maxHeaders still passes.
        headerBytes += key.size() + value.size() + 4;
    }
    if (headerBytes > limits_.maxHeaders) {
        return error(431, text::HeadersTooLarge);
    }
    if (call.body.size() > limits_.maxBody) {
        return error(413, text::TooLarge);
    }
    // A name that rebinds to this machine gives another Host: refused.
    const QString host = QString::fromLatin1(header(call, "Host")).trimmed();
    if (!hosts_.contains(host, Qt::CaseInsensitive)) {
        return error(421, text::WrongHost);
    }
    // These are the methods other than GET in the route table of api(); a route with another
    // changing method must be added here, or its Origin goes unchecked.
    const bool changes = call.method == "POST" || call.method == "PUT";
    if (changes && hasHeader(call, "Origin")) {
        const QByteArray origin = header(call, "Origin").trimmed();
        if (!origin.startsWith("http://") ||
            !hosts_.contains(QString::fromLatin1(origin.mid(7)), Qt::CaseInsensitive)) {
            return error(403, text::WrongOrigin);
        }
    }
    if (call.path.startsWith("/api/")) {
        return api(call, now);
    }
    if (call.method != "GET") {
        return error(405, text::BadMethod);
    }
    return pageFile(call.path);
}

HttpReply SessionHttp::join(const HttpCall& call, ClassSession::Time now) {
    if (!isJson(call)) {
        return error(415, text::NotJson);
    }
    const auto body = jsonObject(call.body);
    // Both values must be JSON strings: a code sent as a number gets 400 even when its digits are
    // right.
    if (!body || !body->value(QStringLiteral("code")).isString() ||
        !body->value(QStringLiteral("name")).isString()) {
        return error(400, text::BadBody);
    }
    const std::string code = body->value(QStringLiteral("code")).toString().toStdString();
    const std::string name = body->value(QStringLiteral("name")).toString().toStdString();
    // The address goes without its port, so new connections from one machine share a single limit,
    // and so do pupils who reach the session through the same address.
    const auto result = session_.join(code, name, call.remote.toString().toStdString(), now);
    if (const auto* refusal = std::get_if<Refusal>(&result)) {
        return refused(*refusal);
    }
    const auto& joined = std::get<Joined>(result);
    HttpReply reply =
        json(200, QJsonObject{{QStringLiteral("token"), QString::fromStdString(joined.token)},
                              {QStringLiteral("csrf"), QString::fromStdString(joined.csrf)},
                              {QStringLiteral("questions"), static_cast<qint64>(joined.questions)},
                              {QStringLiteral("resumed"), joined.resumed}});
    // HttpOnly hides the cookie from scripts, so a page that wants to send the token as a Bearer
    // header takes it from the body above. With no Max-Age or Expires, the cookie lasts as long as
    // the browser's session.
    reply.headers.emplaceBack("Set-Cookie", QByteArray(TokenCookie) + "=" +
                                                QByteArray::fromStdString(joined.token) +
                                                "; Path=/; HttpOnly; SameSite=Strict");
    return reply;
}

HttpReply SessionHttp::api(const HttpCall& call, ClassSession::Time now) {
    const QByteArray& path = call.path;
    const QByteArray& method = call.method;
    // Either result is both a route match and the question number used further down; at most one
    // of the two is set.
    const auto question = numberAfter(path, "/api/question/");
    const auto answer = numberAfter(path, "/api/answer/");
    struct Route {
        bool matches;
        const char* method;
    } const routes[] = {
        {path == "/api/join", "POST"},    {question.has_value(), "GET"},
        {answer.has_value(), "PUT"},      {path == "/api/help", "POST"},
        {path == "/api/hand-in", "POST"}, {path == "/api/state", "GET"},
    };
    bool known = false;
    // A known path with the wrong method gives 405 and an unknown path 404, both before the token
    // is looked at: GET /api/help is a 405 even for a caller with no pass.
    for (const Route& r : routes) {
        if (r.matches) {
            known = true;
            if (method != r.method) {
                return error(405, text::BadMethod);
            }
        }
    }
    if (!known) {
        return error(404, text::NotFound);
    }
    // Must come before the token check: a pupil who joins has no token yet.
    if (path == "/api/join") {
        return join(call, now);
    }
    // The token: the Authorization header, else the cookie, which a page of
    // another site could make the browser send: then the CSRF header too.
    const QByteArray authorization = header(call, "Authorization");
    QByteArray token;
    bool byCookie = false;
    // A Bearer header decides alone: if its token is wrong, the cookie is not tried. Another
    // scheme, or no header, falls back to the cookie.
    if (authorization.startsWith("Bearer ")) {
        token = authorization.mid(7).trimmed();
    } else {
        token = cookieToken(call);
        byCookie = true;
    }
    const auto pass = session_.passOf(std::string_view(token.constData(), token.size()));
    if (!pass) {
        return error(401, text::NoToken);
    }
    // The pupil's page gets the CSRF key in the body of the join reply, which a page of another
    // site cannot read. GET is exempt because the question and state routes change no answer.
    if (byCookie && method != "GET") {
        const QByteArray csrf = header(call, "X-Talora-CSRF");
        if (!session_.csrfMatches(*pass, std::string_view(csrf.constData(), csrf.size()))) {
            return error(403, text::NoCsrf);
        }
    }
    // Placed after the token and CSRF checks so that only the pupil's own requests count as a sign
    // of life. A request refused further down, for a bad body say, still counts.
    session_.seen(*pass, now);
    if (question) {
        const auto view = session_.question(*pass, *question);
        if (const auto* refusal = std::get_if<Refusal>(&view)) {
            return refused(*refusal);
        }
        const auto& v = std::get<QuestionView>(view);
        QJsonArray proposals;
        for (const auto& p : v.proposals) {
            proposals.append(QString::fromStdString(p));
        }
        QJsonArray ticked;
        for (const int k : v.ticked) {
            ticked.append(k);
        }
        return json(200, QJsonObject{{QStringLiteral("number"), static_cast<qint64>(v.number)},
                                     {QStringLiteral("text"), QString::fromStdString(v.text)},
                                     {QStringLiteral("proposals"), proposals},
                                     {QStringLiteral("ticked"), ticked}});
    }
    if (path == "/api/state") {
        return json(200, stateObject(session_.state(*pass)));
    }
    // Help and hand-in may come without a body; when there is one, only its declared type is
    // checked and its content is not read.
    if (!call.body.isEmpty() && !isJson(call)) {
        return error(415, text::NotJson);
    }
    if (answer) {
        // The check above lets an empty body through whatever its type; an answer needs JSON in
        // every case.
        if (!isJson(call)) {
            return error(415, text::NotJson);
        }
        const auto body = jsonObject(call.body);
        if (!body || !body->value(QStringLiteral("ticked")).isArray()) {
            return error(400, text::BadBody);
        }
        std::vector<int> ticked;
        for (const QJsonValue& k : body->value(QStringLiteral("ticked")).toArray()) {
            // Anything but a whole number from 1 to 8 is no proposal: 0.
            const double value = k.toDouble(0);
            // The range is tested before the cast, since converting a double that int cannot hold
            // is undefined behaviour.
            const bool whole = k.isDouble() && value >= 1 && value <= 8 &&
                               value == static_cast<double>(static_cast<int>(value));
            // [2, 2.5, "3", 9] becomes 2, 0, 0, 0. Positions start at 1, so a 0 names no proposal;
            // it stays in the list because dropping it would turn a malformed answer into a
            // shorter valid one.
            ticked.push_back(whole ? static_cast<int>(value) : 0);
        }
        if (const auto refusal = session_.answer(*pass, *answer, ticked)) {
            return refused(*refusal);
        }
        HttpReply reply = noContent();
        // The ticks may still be waiting for a grouped sync. The 204 is an acknowledgement, so the
        // sender must hold it until syncJournals() has run, and must refuse the call if this pass
        // is among those returned.
        if (session_.journalPending(*pass)) {
            reply.awaitsJournalOf = *pass;
        }
        return reply;
    }
    if (path == "/api/help") {
        const auto help = session_.help(*pass);
        if (const auto* refusal = std::get_if<Refusal>(&help)) {
            return refused(*refusal);
        }
        HttpReply reply = json(200, QJsonObject{{QStringLiteral("help"), std::get<int>(help)}});
        // A help call is journalled like an answer, so its reply waits under the same rule.
        if (session_.journalPending(*pass)) {
            reply.awaitsJournalOf = *pass;
        }
        return reply;
    }
    // Hand-in is what remains once the other routes have returned. A new route must be handled
    // above this line, or a call to it would hand in the pupil's test. No awaitsJournalOf is set
    // here: grouped syncs cover answers and help calls only.
    const auto handIn = session_.handIn(*pass);
    if (const auto* refusal = std::get_if<Refusal>(&handIn)) {
        return refused(*refusal);
    }
    return json(200, QJsonObject{{QStringLiteral("file"),
                                  QString::fromStdString(std::get<std::string>(handIn))}});
}

} // namespace talora::session
