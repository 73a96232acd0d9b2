#include "../counting_random.h"
#include "session_http.h"

#include "network_rules.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

using namespace talora;
using namespace talora::session;
using talora::testing::CountingRandom;
using talora::testing::namesIn;
using talora::testing::readText;
using talora::testing::TempFolder;

namespace {

const QByteArray Host = "10.1.2.3:8080";
const ClassSession::Time T0{};

struct HttpFixture {
    TempFolder folder;
    std::string classFolder = folder.prefix() + "CLASSE";
    std::string journals = folder.prefix() + "state";
    taker::FixedClock clock{SheetTime{2027, 1, 5, 9, 0, 7}};
    taker::HostAnswerOutput output;
    CountingRandom random{7};
    std::unique_ptr<ClassSession> session;
    std::unique_ptr<SessionHttp> http;

    HttpFixture() {
        auto questions = samples::geographyQuestions();
        questions.resize(3);
        questions[0].text = "<b>Gras</b> & \"cité\" ?"; // markup is text, nothing more
        const std::string qcm =
            folder.write("CLASSE/GEO.QCM", samples::questionnaireFile(questions));
        session = std::make_unique<ClassSession>(std::get<taker::TestFile>(taker::openTest(qcm)),
                                                 SessionPorts{clock, output, journals, random},
                                                 SessionRules{}, "123456");
        http = std::make_unique<SessionHttp>(
            *session, QStringList{QString::fromLatin1(Host), QStringLiteral("127.0.0.1:8080")});
    }

    HttpReply call(QByteArray method, QByteArray path, QByteArray body = {},
                   HttpHeaders headers = {}, const char* remote = "10.1.2.40") {
        HttpCall c;
        c.method = std::move(method);
        c.path = std::move(path);
        c.headers = {{"Host", Host}};
        if (!body.isEmpty()) {
            c.headers.emplaceBack("Content-Type", "application/json");
        }
        for (auto& h : headers) {
            bool replaced = false;
            for (auto& old : c.headers) {
                if (old.first == h.first) {
                    old.second = h.second;
                    replaced = true;
                }
            }
            if (!replaced) {
                c.headers.append(h);
            }
        }
        c.body = std::move(body);
        c.remote = QHostAddress(QString::fromLatin1(remote));
        return http->handle(c, T0);
    }

    // Joins and gives the token and the CSRF key.
    std::pair<QByteArray, QByteArray> join(const char* name = "Alice") {
        const HttpReply reply =
            call("POST", "/api/join", QByteArray(R"({"code":"123456","name":")") + name + R"("})");
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(reply.body).object();
        return {o.value("token").toString().toLatin1(), o.value("csrf").toString().toLatin1()};
    }

    // Every file that a refused call must leave as it was.
    std::string snapshot() const {
        std::string all;
        for (const auto* dir : {&classFolder, &journals}) {
            if (!std::filesystem::exists(*dir)) {
                continue;
            }
            // The journals and their keys (in a folder of their own).
            for (const auto& entry : std::filesystem::recursive_directory_iterator(*dir)) {
                if (entry.is_regular_file()) {
                    all += entry.path().string() + "\n" + readText(entry.path()) + "\n";
                }
            }
        }
        return all;
    }
};

QJsonObject object(const HttpReply& reply) {
    return QJsonDocument::fromJson(reply.body).object();
}

QByteArray headerOf(const HttpReply& reply, const QByteArray& name) {
    for (const auto& [key, value] : reply.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

} // namespace

TEST(SessionHttp, AWholePassThroughTheApi) {
    HttpFixture f;
    const HttpReply joined =
        f.call("POST", "/api/join", R"({"code":"123456","name":"MARTIN Élodie"})");
    ASSERT_EQ(joined.status, 200);
    const QJsonObject j = object(joined);
    const QByteArray token = j.value("token").toString().toLatin1();
    EXPECT_EQ(token.size(), 32);
    EXPECT_EQ(j.value("csrf").toString().size(), 32);
    EXPECT_EQ(j.value("questions").toInt(), 3);
    EXPECT_EQ(headerOf(joined, "Set-Cookie"),
              "talora_token=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    const HttpHeaders bearer{{"Authorization", "Bearer " + token}};

    const HttpReply q1 = f.call("GET", "/api/question/1", {}, bearer);
    ASSERT_EQ(q1.status, 200);
    EXPECT_EQ(headerOf(q1, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(headerOf(q1, "Cache-Control"), "no-store");
    const QJsonObject v = object(q1);
    EXPECT_EQ(v.value("number").toInt(), 1);
    EXPECT_EQ(v.value("text").toString(), QStringLiteral("<b>Gras</b> & \"cité\" ?"));
    EXPECT_EQ(v.value("proposals").toArray().size(), 4);
    EXPECT_EQ(v.value("proposals").toArray().at(1).toString(), QStringLiteral("Paris"));
    EXPECT_TRUE(v.value("ticked").toArray().isEmpty());
    EXPECT_FALSE(v.contains("correct"));
    EXPECT_EQ(q1.body.indexOf("true"), -1); // no solution leaves the program

    EXPECT_EQ(f.call("PUT", "/api/answer/1", R"({"ticked":[2]})", bearer).status, 204);
    EXPECT_EQ(f.call("PUT", "/api/answer/3", R"({"ticked":[3,1]})", bearer).status, 204);
    EXPECT_EQ(object(f.call("GET", "/api/question/3", {}, bearer)).value("ticked").toArray(),
              (QJsonArray{1, 3}));
    const QJsonObject state = object(f.call("GET", "/api/state", {}, bearer));
    EXPECT_EQ(state.value("answered").toInt(), 2);
    EXPECT_EQ(state.value("withoutTick").toArray(), (QJsonArray{2}));
    EXPECT_EQ(object(f.call("POST", "/api/help", {}, bearer)).value("help").toInt(), 1);
    const HttpReply handIn = f.call("POST", "/api/hand-in", {}, bearer);
    ASSERT_EQ(handIn.status, 200);
    EXPECT_EQ(object(handIn).value("file").toString(), QStringLiteral("MARTINELODIE.REP"));
    constexpr char expected[] = "MARTIN \xC9lodie\r\nGEO.QCM\r\n05/01/2027 09:00:07\r\n"
                                "05/01/2027 09:00:07\r\n1\r\n\x02\x00\x05\r\n";
    EXPECT_EQ(readText(f.classFolder + "/MARTINELODIE.REP"),
              std::string(expected, sizeof expected - 1));
    // A second hand-in writes nothing more.
    EXPECT_EQ(object(f.call("POST", "/api/hand-in", {}, bearer)).value("file").toString(),
              QStringLiteral("MARTINELODIE.REP"));
    EXPECT_EQ(namesIn(f.classFolder), (std::vector<std::string>{"GEO.QCM", "MARTINELODIE.REP"}));
    EXPECT_EQ(f.call("PUT", "/api/answer/1", R"({"ticked":[1]})", bearer).status, 409);
}

TEST(SessionHttp, ThePageIsServedFromTheResourcesAndNothingElse) {
    HttpFixture f;
    const HttpReply page = f.call("GET", "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<html lang=\"fr\">"));
    EXPECT_TRUE(headerOf(page, "Content-Security-Policy").contains("script-src 'self'"));
    EXPECT_EQ(headerOf(page, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(headerOf(f.call("GET", "/app.js"), "Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(f.call("GET", "/style.css").status, 200);
    for (const char* path :
         {"/index.html", "/../GEO.QCM", "/GEO.QCM", "/%2e%2e/GEO.QCM", "//etc/passwd", "/app.js/",
          "/api", "/api/", "/api/question/", "/api/question/01x", "/api/question/-1",
          "/api/question/1000", "/api/question/1/2", "/api/answer/", "/api/keys"}) {
        const HttpReply reply = f.call("GET", path);
        EXPECT_EQ(reply.status, 404) << path;
        EXPECT_TRUE(object(reply).value("error").isString()) << path;
    }
}

TEST(SessionHttp, RefusedRequestsChangeNothing) {
    HttpFixture f;
    const auto [token, csrf] = f.join();
    const QByteArray cookie = "talora_token=" + token;
    const std::string before = f.snapshot();
    struct Case {
        const char* what;
        QByteArray method;
        QByteArray path;
        QByteArray body;
        HttpHeaders headers;
        const char* remote;
        int status;
    } cases[] = {
        {"an address outside the local network",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + token}},
         "8.8.8.8",
         403},
        {"IPv4 in IPv6 outside",
         "GET",
         "/api/state",
         {},
         {{"Authorization", "Bearer " + token}},
         "::ffff:8.8.8.8",
         403},
        {"a name rebound to this machine",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + token}, {"Host", "evil.example:8080"}},
         "10.1.2.40",
         421},
        {"no Host", "GET", "/", {}, {{"Host", ""}}, "10.1.2.40", 421},
        {"another site's page",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + token}, {"Origin", "http://evil.example"}},
         "10.1.2.40",
         403},
        {"another scheme",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + token}, {"Origin", "https://10.1.2.3:8080"}},
         "10.1.2.40",
         403},
        {"a join from another site",
         "POST",
         "/api/join",
         R"({"code":"123456","name":"Zoé"})",
         {{"Origin", "http://evil.example"}},
         "10.1.2.40",
         403},
        {"a body too large",
         "POST",
         "/api/join",
         R"({"code":"123456","name":")" + QByteArray(5000, 'a') + R"("})",
         {},
         "10.1.2.40",
         413},
        {"headers too large",
         "GET",
         "/api/state",
         {},
         {{"Authorization", "Bearer " + token}, {"X-Filler", QByteArray(9000, 'x')}},
         "10.1.2.40",
         431},
        {"no token", "PUT", "/api/answer/1", R"({"ticked":[1]})", {}, "10.1.2.40", 401},
        {"a wrong token",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer 0123456789abcdef0123456789abcdef"}},
         "10.1.2.40",
         401},
        {"the CSRF key as a token",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + csrf}},
         "10.1.2.40",
         401},
        {"the cookie without its CSRF key",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Cookie", cookie}},
         "10.1.2.40",
         403},
        {"the cookie with another key",
         "POST",
         "/api/hand-in",
         {},
         {{"Cookie", cookie}, {"X-Talora-CSRF", token}},
         "10.1.2.40",
         403},
        {"help by cookie alone", "POST", "/api/help", {}, {{"Cookie", cookie}}, "10.1.2.40", 403},
        {"not JSON",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + token}, {"Content-Type", "text/plain"}},
         "10.1.2.40",
         415},
        {"broken JSON",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1)",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         400},
        {"ticks not a list",
         "PUT",
         "/api/answer/1",
         R"({"ticked":1})",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         400},
        {"a tick not a number",
         "PUT",
         "/api/answer/1",
         R"({"ticked":["1"]})",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         400},
        {"a tick not whole",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1.5]})",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         400},
        {"a tick past the proposals",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[5]})",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         400},
        {"a huge tick",
         "PUT",
         "/api/answer/1",
         R"({"ticked":[1e300]})",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         400},
        {"no such question",
         "PUT",
         "/api/answer/4",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         404},
        {"a wrong method",
         "POST",
         "/api/answer/1",
         R"({"ticked":[1]})",
         {{"Authorization", "Bearer " + token}},
         "10.1.2.40",
         405},
        {"a join by GET", "GET", "/api/join", {}, {}, "10.1.2.40", 405},
        {"a page by POST", "POST", "/", "{}", {}, "10.1.2.40", 405},
        {"a wrong code",
         "POST",
         "/api/join",
         R"({"code":"654321","name":"Zoé"})",
         {},
         "10.1.2.40",
         403},
        {"a code as a number",
         "POST",
         "/api/join",
         R"({"code":123456,"name":"Zoé"})",
         {},
         "10.1.2.40",
         400},
        {"a name refused",
         "POST",
         "/api/join",
         R"({"code":"123456","name":"Zo\né"})",
         {},
         "10.1.2.40",
         400},
    };
    for (const auto& c : cases) {
        const HttpReply reply = f.call(c.method, c.path, c.body, c.headers, c.remote);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body.toStdString();
        EXPECT_FALSE(object(reply).value("error").toString().isEmpty()) << c.what;
        EXPECT_EQ(f.snapshot(), before) << c.what;
    }
    EXPECT_EQ(f.session->pupils().size(), 1u);
    // The page's own calls: the cookie and its key, the page's origin.
    EXPECT_EQ(
        f.call(
             "PUT", "/api/answer/1", R"({"ticked":[1]})",
             {{"Cookie", "a=b; " + cookie}, {"X-Talora-CSRF", csrf}, {"Origin", "http://" + Host}})
            .status,
        204);
    EXPECT_EQ(f.call("GET", "/api/question/1", {}, {{"Cookie", cookie}}).status, 200);
    EXPECT_EQ(
        f.call("GET", "/api/state", {}, {{"Authorization", "Bearer " + token}}, "127.0.0.1").status,
        200);
}

TEST(SessionHttp, ManyWrongCodesFromOneAddressAreHeldBack) {
    HttpFixture f;
    int tooMany = 0;
    for (int i = 0; i < 25; ++i) {
        const int status = f.call("POST", "/api/join", R"({"code":"000000","name":"X"})").status;
        EXPECT_TRUE(status == 403 || status == 429) << status;
        tooMany += status == 429 ? 1 : 0;
    }
    EXPECT_EQ(tooMany, 5);
    EXPECT_EQ(f.call("POST", "/api/join", R"({"code":"123456","name":"Alice"})").status, 429);
    EXPECT_EQ(
        f.call("POST", "/api/join", R"({"code":"123456","name":"Alice"})", {}, "10.1.2.41").status,
        200);
}

TEST(SessionHttp, OnlyTheLocalNetworkIsServed) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},    {"127.8.9.1", true},          {"10.255.0.1", true},
        {"172.16.0.1", true},   {"172.31.255.254", true},     {"172.32.0.1", false},
        {"172.15.0.1", false},  {"192.168.1.20", true},       {"192.169.0.1", false},
        {"169.254.3.4", true},  {"8.8.8.8", false},           {"100.64.0.1", false},
        {"::1", true},          {"fd12:3456::1", true},       {"fe80::1", true},
        {"2001:db8::1", false}, {"::ffff:192.168.0.3", true}, {"::ffff:1.2.3.4", false},
    };
    for (const auto& [address, local] : cases) {
        EXPECT_EQ(isLocalNetwork(QHostAddress(QString::fromLatin1(address))), local) << address;
    }
    EXPECT_EQ(hostWithPort(QHostAddress(QStringLiteral("::1")), 80), QStringLiteral("[::1]:80"));
    const QList<QHostAddress> addresses{QHostAddress(QStringLiteral("10.0.0.2")),
                                        QHostAddress(QStringLiteral("127.0.0.1"))};
    EXPECT_EQ(hostNames(addresses, 8080),
              (QStringList{"10.0.0.2:8080", "127.0.0.1:8080", "localhost:8080"}));
    EXPECT_EQ(hostNames(addresses, 80), (QStringList{"10.0.0.2:80", "10.0.0.2", "127.0.0.1:80",
                                                     "127.0.0.1", "localhost:80", "localhost"}));
}
