/*
 * Holds the engine's numbered error texts as UTF-8 tables and hands them out in each language's
 * code page. Each language has its own function, which converts its whole table once, on its first
 * call, into a function-local vector and then picks a text by number. ErrorText reaches these
 * functions through ErrorTextTable, which it indexes by the language value. Russian, Hungarian and
 * Norwegian fall back to the English text when their lookup is empty, while GermanText returns its
 * own lookup alone. The text for an overlong proxy header lies outside the numbered tables and is
 * converted again on every call.
 */
#include "common/ICQLang.h"

#include <string_view>
#include <vector>

#include "common/TextCodec.h"

namespace {

// Fixes the size of every table, so a text number from 1 to 25 is an index from 0 to 24.
constexpr int kMessageCount = 25;
using TextList = std::array<const char*, kMessageCount>;

// The texts as written in this UTF-8 source; they become their code page's bytes once, at first use.
constexpr TextList kEnglish = {
    "Length of incoming packet exceeds maximum supported by protocol",
    "Could not initialize connection through HTTP proxy, please retry",
    "Received malformed packet",
    "Could not add user for sending/receiving files",
    "Received malformed login packet",
    "Bad password",
    "Too often logins",
    "Cannot establish direct connection because remote client uses unknown proxy type",
    "Connection timed out",
    "Could not send data",
    "Could not resolve host",
    "Could not connect",
    "Could not receive data",
    "Could not create stream socket",
    "SOCKS4 server cannot connect to remote server",
    "Auth methods are not supported by SOCKS5 server",
    "SOCKS5 server cannot authenticate",
    "SOCKS5 server cannot connect to remote server",
    "Http proxy returned invalid status: ",
    "Http proxy buffer overflow",
    "Could not accept incoming client",
    "Could not bind server",
    "Could not listen incoming connections",
    "Could not open database files",
    "Dat version not supported",
};

// These texts keep their LF CR breaks through the conversion. The table goes through Utf8ToAnsi,
// not the Utf8ToWindows1252 used for the Latin-script tables.
constexpr TextList kRussian = {
    "Размер входящего пакета превышает максимально\n\rдопустимое значение",
    "Невозможно инициализировать подключение через\n\r HTTP прокси, пожалуйста повторите",
    "Получен неверно сформированный сетевой пакет",
    "Невозможно добавить пользователя для \n\r посылки/приема файлов",
    "Получен неверно сформированный login пакет",
    "Неверный пароль",
    "Вход в сеть ICQ происходит слишком часто,\n\rподождите 10 минут .",
    "Невозможно установить прямое подключение, \n\rт.к. тип прокси пользователя неизвестен",
    "Время подключения истекло",
    "Невозможно отослать информацию",
    "Невозможно получить IP хоста",
    "Невозможно подключиться",
    "Невозможно получить информацию",
    "Невозможно создать сокет",
    "SOCKS4 прокси не может соединиться с \n\rудаленным сервером",
    "На SOCKS5 прокси сервере не найдены подходящие \n\rметоды аторизации",
    "SOCKS5 прокси не может авторизовать пользователя",
    "SOCKS5 прокси не может соединиться с \n\rудаленным сервером",
    "HTTP прокси вернула неверный статус: ",
    "Переполнение буффера HTTP",
    "Невозможно выполнить функцию Accept",
    "Невозможно запустить сервер",
    "Невозможно установить сокет в статус \n\rожидания соединений",
    "Невозможно открыть базу данных",
    "Версия базы данных не поддерживается",
};

constexpr TextList kHungarian = {
    "A bejövõ csomag hossza túllépi a protokoll által megengedettet",
    "Nem tudok csatlakozni HTTP proxy-n keresztül. Kérem, próbálkozzon újra",
    "Deformált csomag érkezett",
    "Nem tudok felhasználót hozzáadni fájlok küldéséhez/fogadásához",
    "Deformált bejelentkezési csomag érkezett",
    "Hibás jelszó",
    "Túl gyakori bejelentkezések",
    "Nem tudok közvetlen kapcsolatot létesíteni, mert a távoli felhasználó ismeretlen proxyt használ",
    "Idõtúllépési hiba, kapcsolódás közben",
    "Nem tudok adatokat küldeni",
    "Nem találom a kiszolgálót",
    "Csatlakozási hiba",
    "Nincs vett adat",
    "A Socket létrehozása sikertelen",
    "A SOCKS4 kiszolgáló nem tud csatlakozni a távoli kiszolgálóhoz",
    "A hitelesítési eljárást nem támogatja a SOCKS5 kiszolgáló",
    "A SOCKS5 kiszolgáló nem tud hitelesíteni",
    "A SOCKS5 kiszolgáló nem tud csatlakozni a távoli kiszolgálóhoz",
    "A Http proxy a következõ érvénytelen állapotjelzést adta vissza: ",
    "A Http proxy puffere túlcsordult",
    "Nem tudom elfogadni a beérkezõ klienst",
    "Nem tudok csatlakozni a szerverhez",
    "Nem észlelek beérkezõ csatlakozásokat",
    "Az adatbázis fájlokat nem lehet megnyitni",
    "Érvénytelen Dat verzió",
};

constexpr TextList kNorwegian = {
    "Størrelsen på en innkommende datapakke overskrider maksimum størrelse støttet av protokollen",
    "Kunne ikke initialisere en tilkobling via HTTP proxy, vennligst prøv igjen",
    "Mottok en ødelagt datapakke",
    "Kunne ikke invitere brukeren til å sende/motta filer",
    "Mottok en ødelagt innloggingspakke",
    "Feil passord",
    "Du har logget inn for ofte",
    "Kunne ikke opprette direkte tilkobling, fordi mottakeren bruker en ukjent proxy type",
    "Det oppstod et tidsavbrudd",
    "Kunne ikke sende data",
    "Kunne ikke finne serveren",
    "Kunne ikke koble til serveren",
    "Kunne ikke motta data",
    "Kunne ikke opprette en stream socket",
    "SOCKS4 proxyen kunne ikke koble til serveren",
    "Autentiseringsmetodene er ikke støttet av SOCKS5 serveren",
    "SOCKS5 proxyen kunne ikke autentisere deg",
    "SOCKS5 proxyen kunne ikke koble til serveren",
    "Http proxy returnerte ugyldig statuskode: ",
    "Http proxy buffer overflow",
    "Kunne ikke akseptere innkomende klient",
    "Kan ikke binde server",
    "Kan ikke vente på innkommende tilkoblinger",
    "Kan ikke åpne databasefiler",
    "Dat versjonen er ikke støttet",
};

constexpr TextList kGerman = {
    "Die Länge der eingehenden Packete überschreitet das maximum des Protokolls",
    "Verbindung konnte nicht über den Proxy hergestellt werden, bitte nochmal versuchen",
    "Defekte Packete empfangen",
    "User konnte nicht zum senden/empfangen von Datein hinzugefügt werden",
    "Defektes Login-Packet empfangen",
    "Falsches Passwort",
    "Zu oft eingeloggt",
    "Direktverbinndung konnte nicht hergestellt werden, Remote Klient verwendet einen unbekannten Proxy",
    "Verbindungs Time-Out",
    "Daten konnten nicht gesendet werden",
    "Host konnte nicht aufgelöst werden",
    "Verbindung konnte nicht hergestellt werden",
    "Daten konnten nicht empfangen werden",
    "Stream Socket konnte nicht erstellt werden",
    "SOCKS4 Server konnte sich nicht zum Remote Rerver verbinden",
    "Anmeldemethode wird nicht vom SOCKS5 Server unterstüzt",
    "Konnte nicht am SOCKS5 Server anmelden",
    "SOCKS5 Server konnte keine Verbindung zum Remote Server herstellen",
    "Http Proxy gab einen fehlerhaften Status zurück: ",
    "Http Proxy Puffer überlauf",
    "Eingehender Client konnte nicht akzeptiert werden",
    "Konnte nicht zum Server verbinden",
    "Konnte keine eingehenden Verbinungen festellen",
    "Konnte Datenbank nicht öffnen",
    "Datenbankversion nicht unterstüzt",
};
// Indexed by TICQLangType.
constexpr std::array<const char*, 5> kHttpHeaderTooLong = {
    "Http proxy returned a header that is too long",
    "HTTP прокси вернула слишком длинный заголовок",
    "A Http proxy túl hosszú fejlécet adott vissza",
    "Http proxy returnerte en for lang header",
    "Http Proxy gab einen zu langen Header zurück",
};

// Converts the texts in table order, so a vector index matches the table index. encode runs once
// per text, only when a language's function is first called.
std::vector<std::string> Encode(const TextList& texts, std::string (*encode)(std::string_view))
{
    std::vector<std::string> encoded;
    for (const char* text : texts) {
        encoded.push_back(encode(text));
    }
    return encoded;
}

std::string Lookup(const std::vector<std::string>& texts, int number)
{
    // A number of 0, a negative number or one above 25 gives the empty string instead of an index.
    // For example, 25 gives texts[24] and 26 gives the empty text.
    return number >= 1 && number <= kMessageCount ? texts[size_t(number - 1)] : std::string();
}

std::string AsciiText(std::string_view text)
{
    // The identity converter for the English table, whose texts are plain ASCII and need no code
    // page change.
    return std::string(text);
}

std::string EnglishText(int number)
{
    // The static is built on the first call only; later calls just index it and return a copy of
    // the text.
    static const std::vector<std::string> texts = Encode(kEnglish, AsciiText);
    return Lookup(texts, number);
}

// The Russian, Hungarian and Norwegian tables hand a number they have no text for to English.
std::string OrEnglish(std::string text, int number)
{
    // A number outside 1 to 25 is empty in both lookups, so the result stays empty.
    return text.empty() ? EnglishText(number) : text;
}

std::string RussianText(int number)
{
    // Only the Russian table is converted with Utf8ToAnsi.
    static const std::vector<std::string> texts = Encode(kRussian, Utf8ToAnsi);
    return OrEnglish(Lookup(texts, number), number);
}

std::string HungarianText(int number)
{
    // Hungarian and Norwegian are converted to Windows-1252 bytes, the same as German.
    static const std::vector<std::string> texts = Encode(kHungarian, Utf8ToWindows1252);
    return OrEnglish(Lookup(texts, number), number);
}

std::string NorwegianText(int number)
{
    static const std::vector<std::string> texts = Encode(kNorwegian, Utf8ToWindows1252);
    return OrEnglish(Lookup(texts, number), number);
}

std::string GermanText(int number)
{
    static const std::vector<std::string> texts = Encode(kGerman, Utf8ToWindows1252);
    // No English fallback here: an empty lookup is returned as it is.
    return Lookup(texts, number);
}

}  // namespace

// Each record pairs a language value with its text function. ErrorText picks a record by its
// position in the array, not by its Language field, so the entries have to stay in TICQLangType
// order.
const std::array<TErrorTextRecord, 5> ErrorTextTable = {{
    {LANG_EN, EnglishText},
    {LANG_RU, RussianText},
    {LANG_HU, HungarianText},
    {LANG_NO, NorwegianText},
    {LANG_DE, GermanText},
}};

std::string ErrorText(TICQLangType language, int number)
{
    // Converting to size_t turns any negative value into a very large index, so the one
    // upper-bound test rejects values at both ends.
    const auto index = size_t(language);
    return index < ErrorTextTable.size() ? ErrorTextTable[index].Text(number) : std::string();
}

std::string HttpHeaderTooLongText(TICQLangType language)
{
    // A switch instead of an indexed table lets each language use its own converter. A value not
    // listed leaves the switch and gets the empty text.
    switch (language) {
    case LANG_EN:
        // English needs no conversion. The LANG_ value is used directly as the index into
        // kHttpHeaderTooLong.
        return kHttpHeaderTooLong[LANG_EN];
    case LANG_RU:
        return Utf8ToAnsi(kHttpHeaderTooLong[LANG_RU]);
    case LANG_HU:
    case LANG_NO:
    case LANG_DE:
        // The three Windows-1252 languages share one conversion, each picking its entry by its own
        // language value.
        return Utf8ToWindows1252(kHttpHeaderTooLong[size_t(language)]);
    }
    // Reached only for a language value that none of the five cases names.
    return {};
}
