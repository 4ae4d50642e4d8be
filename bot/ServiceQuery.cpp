/*
 * Runs the two one-shot command-line requests, a user's information and a new number's
 * registration, each on its own OneShot. OneShot configures a client from the command line, routes
 * connection failures and a 30-second timer into Fail, and blocks in a local event loop until
 * Succeed or Fail ends it with status 0 or 1. RunInfoQuery asks for the short and full information
 * at login, stores each reply in its section and prints them all when the background reply
 * arrives. RunRegistration prints the number the server grants. RunServiceQuery picks the mode
 * after choosing the language for the failure texts.
 */
#include "bot/ServiceQuery.h"

#include "bot/ConnectionSettings.h"
#include "bot/Translation.h"
#include "common/TextCodec.h"
#include "icq/ICQClient.h"

#include <QEventLoop>
#include <QTimer>

#include <utility>
#include <vector>

namespace {

// One run of the client on a local event loop, ended by the first outcome or by the time allowed.
class OneShot {
public:
    OneShot(const CommandLineOptions& options, std::ostream& errors) : Errors(errors)
    {
        ConnectionSettings connection = ConnectionFromCommandLine(options, Client);
        // One request and its answer need no listening port for peers.
        connection.noDirect = true;
        ApplyConnectionSettings(Client, connection);
        // A connection failure of any kind ends the run with status 1 and the line that Why
        // builds.
        Client.OnConnectionFailed = [this](TICQClient*, TSessionEnd reason) { Fail(Why(reason)); };
        Timer.setSingleShot(true);
        Timer.setInterval(std::chrono::seconds(30));
        QObject::connect(&Timer, &QTimer::timeout,
                         [this] { Fail(BotText("ServiceQuery", "no answer from the server in time")); });
    }

    std::string Why(TSessionEnd reason) const
    {
        // For example, a refused login whose engine error text is "bad password" gives "the server
        // refused: bad password". Other ends with no error text give only the bare sentence.
        const std::string text = AnsiToUtf8(Client.GetLastError());
        if (reason == END_LOGIN_REFUSED || reason == END_RATE_LIMITED)
            return WithArgs(BotText("ServiceQuery", "the server refused: %1"), {text});
        return text.empty() ? BotText("ServiceQuery", "the connection to the server failed")
                            : WithArgs(BotText("ServiceQuery", "the connection to the server failed: %1"), {text});
    }

    int Run()
    {
        Timer.start();
        // exec returns the status that End passed to Loop.exit. The timer started just before
        // bounds the wait to 30 seconds.
        return Loop.exec();
    }

    void Succeed() { End(0); }

    void Fail(const std::string& why)
    {
        // Only the first outcome writes a line. A later failure, such as the timer firing after a
        // connection failure has already ended the run, stays silent.
        if (!Ended)
            Errors << "parrox: " << why << '\n';
        End(1);
    }

    TICQClient Client;

private:
    // The first outcome counts; the events that may follow it change nothing.
    void End(int status)
    {
        // A second outcome, such as a late reply arriving after a failure, must not exit the loop
        // again with a different status.
        if (Ended)
            return;
        Ended = true;
        Loop.exit(status);
    }

    std::ostream& Errors;
    QEventLoop Loop;
    QTimer Timer;
    bool Ended = false;
};

using Lines = std::vector<std::pair<const char*, std::string>>;

void Print(std::ostream& out, const Lines& lines)
{
    for (const auto& [field, value] : lines)
        out << field << ": " << AnsiToUtf8(value) << '\n';
}

// Servers fill a list up with empty entries: a blank one, or "=" where an entry's code has no name
// and its text is empty. They say nothing and are left out.
bool IsEmptyEntry(const std::string& entry)
{
    return entry.empty() || entry == "=";
}

std::string Joined(const TStringList& list)
{
    // Empty entries are skipped before the separator is chosen, so {"English", "", "German"} gives
    // "English, German" with no doubled comma or leading ", ".
    std::string text;
    for (const std::string& entry : list)
        if (!IsEmptyEntry(entry))
            text += (text.empty() ? "" : ", ") + entry;
    return text;
}

std::string GenderText(uint8_t gender)
{
    // Any code other than 1 or 2 leaves the field empty.
    return gender == 1 ? "female" : gender == 2 ? "male" : "";
}

// The replies come one by one; they are printed together, in a fixed order, once the last has come.
struct InfoSections {
    Lines General, Work, More, About, Emails, Interests, Background;

    void Print(std::ostream& out) const
    {
        // The sections print in this order whatever order the replies came in. A section whose
        // reply never came is empty and prints nothing.
        for (const Lines* section : {&General, &Work, &More, &About, &Emails, &Interests, &Background})
            ::Print(out, *section);
    }
};

int RunInfoQuery(const CommandLineOptions& options, std::ostream& out, std::ostream& errors)
{
    OneShot run(options, errors);
    TICQClient& client = run.Client;
    const uint32_t uin = *options.infoUin;
    InfoSections info;
    // The requests go out only once the login completes. The handlers capture run, info and uin by
    // reference, which stay valid because run.Run() blocks in this function until the run ends.
    client.OnLogin = [&](TICQClient*) {
        client.RequestInfoShort(uin);
        client.RequestInfo(uin);
    };
    client.OnUserInfoShort = [&](TICQClient*, std::string, std::string, std::string, std::string, std::string,
                                 bool found, bool) {
        // A short reply with found false fails the run at once. When the user is found, this reply
        // adds nothing to the output.
        if (!found)
            run.Fail(WithArgs(BotText("ServiceQuery", "user %1 does not exist"), {std::to_string(uin)}));
    };
    client.OnUserGeneralInfo = [&](TICQClient*, std::string, std::string nick, std::string first, std::string last,
                                   std::string email, std::string city, std::string state, std::string phone,
                                   std::string fax, std::string street, std::string cellular, std::string zip,
                                   std::string country, uint8_t timeZone, bool publishEmail) {
        info.General = {{"UIN", std::to_string(uin)}, {"Nickname", nick}, {"First name", first},
                        {"Last name", last}, {"E-mail", email}, {"City", city}, {"State", state},
                        {"Phone", phone}, {"Fax", fax}, {"Street", street}, {"Cellular", cellular},
                        {"Zip", zip}, {"Country", country}, {"Time zone", std::to_string(int8_t(timeZone))},
                        {"Publish e-mail", publishEmail ? "yes" : "no"}};
    };
    client.OnUserWorkInfo = [&](TICQClient*, std::string, std::string city, std::string state, std::string phone,
                                std::string fax, std::string address, std::string zip, std::string country,
                                std::string company, std::string department, std::string position,
                                std::string occupation, std::string homePage) {
        info.Work = {{"Work city", city},       {"Work state", state},         {"Work phone", phone},
                     {"Work fax", fax},         {"Work address", address},     {"Work zip", zip},
                     {"Work country", country}, {"Company", company},          {"Department", department},
                     {"Position", position},    {"Occupation", occupation},    {"Work home page", homePage}};
    };
    client.OnUserInfoMore = [&](TICQClient*, std::string, uint16_t age, uint8_t gender, std::string homePage,
                                uint16_t year, uint16_t month, uint16_t day, std::string lang1, std::string lang2,
                                std::string lang3) {
        const std::string birthday =
            year == 0 ? "" : std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
        info.More = {{"Age", age == 0 ? "" : std::to_string(age)}, {"Gender", GenderText(gender)},
                     {"Home page", homePage}, {"Birthday", birthday},
                     {"Languages", Joined({lang1, lang2, lang3})}};
    };
    client.OnUserInfoAbout = [&](TICQClient*, std::string, std::string about) { info.About = {{"About", about}}; };
    client.OnUserInfoMoreEmails = [&](TICQClient*, std::string, TStringList emails) {
        info.Emails = {{"More e-mails", Joined(emails)}};
    };
    client.OnUserInfoInterests = [&](TICQClient*, std::string, TStringList interests) {
        info.Interests = {{"Interests", Joined(interests)}};
    };
    // The background is the last of the replies.
    client.OnUserInfoBackground = [&](TICQClient*, std::string, TStringList pasts, TStringList affiliations) {
        // Fields are printed only here, so a run that ends before this reply, by failure or
        // timeout, writes no fields to `out`.
        info.Background = {{"Past", Joined(pasts)}, {"Affiliations", Joined(affiliations)}};
        info.Print(out);
        run.Succeed();
    };
    // Signing on starts the run; everything after it follows from the handlers set above.
    client.SignOn(0, false);
    return run.Run();
}

int RunRegistration(const CommandLineOptions& options, std::ostream& out, std::ostream& errors)
{
    OneShot run(options, errors);
    run.Client.OnNewUINRegistered = [&](TICQClient*, std::string uin) {
        // The new number, on its own line, is the only thing written to `out`.
        out << uin << '\n';
        run.Succeed();
    };
    run.Client.OnNewUINRefused = [&](TICQClient*) {
        run.Fail(BotText("ServiceQuery", "the server refused the registration"));
    };
    // The registration request is made directly, without a sign-on first, with the password from
    // the command line.
    run.Client.RegisterNewUIN(options.password);
    return run.Run();
}

}  // namespace

bool IsServiceQuery(const CommandLineOptions& options)
{
    return options.infoUin || options.registerNew;
}

int RunServiceQuery(const CommandLineOptions& options, std::ostream& out, std::ostream& errors)
{
    // No data folder is used, so parrox.ini has no say.
    const InterfaceTranslation translation(
        ChooseInterfaceLanguage(options.language, std::nullopt, LocaleVariables::FromEnvironment()));
    // When both modes are asked for, registration wins. The translation object is held until the
    // query returns, so it stays alive through every Fail that runs during the event loop.
    return options.registerNew ? RunRegistration(options, out, errors) : RunInfoQuery(options, out, errors);
}
