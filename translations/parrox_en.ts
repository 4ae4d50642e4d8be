<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>BotSession</name>
    <message>
        <source>no phrase files were found</source>
        <translation>no phrase files were found</translation>
    </message>
</context>
<context>
    <name>BotSettings</name>
    <message>
        <source>Я умный , но не настолько :)</source>
        <translation>I&apos;m smart, but not that smart :)</translation>
    </message>
    <message>
        <source>Спасибо что меня добавили в контакт лист ! Думаю Вам будет приятно со мной общаться !</source>
        <translation>Thanks for adding me to your contact list! I think you&apos;ll enjoy talking to me!</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>%1: &apos;%2&apos; is not a UIN (a number from 0 to 2147483647)</source>
        <translation>%1: &apos;%2&apos; is not a UIN (a number from 0 to 2147483647)</translation>
    </message>
    <message>
        <source>--server: &apos;%1&apos; is not HOST or HOST:PORT (port 1 to 65535)</source>
        <translation>--server: &apos;%1&apos; is not HOST or HOST:PORT (port 1 to 65535)</translation>
    </message>
    <message>
        <source>--language: &apos;%1&apos; is not ru or en</source>
        <translation>--language: &apos;%1&apos; is not ru or en</translation>
    </message>
    <message>
        <source>--proxy: not KIND://[USER@]HOST:PORT (KIND socks4, socks4a, socks5, https or http)</source>
        <translation>--proxy: not KIND://[USER@]HOST:PORT (KIND socks4, socks4a, socks5, https or http)</translation>
    </message>
    <message>
        <source>--gateway: &apos;%1&apos; is not a host name</source>
        <translation>--gateway: &apos;%1&apos; is not a host name</translation>
    </message>
    <message>
        <source>--data-dir: &apos;%1&apos; is not a directory</source>
        <translation>--data-dir: &apos;%1&apos; is not a directory</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unexpected argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>--info and --register exclude each other</source>
        <translation>--info and --register exclude each other</translation>
    </message>
    <message>
        <source>--info needs --uin and --password-file</source>
        <translation>--info needs --uin and --password-file</translation>
    </message>
    <message>
        <source>--register needs --password-file and no --uin</source>
        <translation>--register needs --password-file and no --uin</translation>
    </message>
    <message>
        <source>--uin needs --password-file</source>
        <translation>--uin needs --password-file</translation>
    </message>
    <message>
        <source>--password-file needs --uin</source>
        <translation>--password-file needs --uin</translation>
    </message>
    <message>
        <source>%1: cannot read &apos;%2&apos;</source>
        <translation>%1: cannot read &apos;%2&apos;</translation>
    </message>
    <message>
        <source>--proxy-password-file needs --proxy with a user name</source>
        <translation>--proxy-password-file needs --proxy with a user name</translation>
    </message>
    <message>
        <source>--headless needs --uin and --password-file</source>
        <translation>--headless needs --uin and --password-file</translation>
    </message>
    <message>
        <source>parrox: %1 (see parrox --help)</source>
        <translation>parrox: %1 (see parrox --help)</translation>
    </message>
    <message>
        <source>Usage: parrox [--server HOST[:PORT]] [--uin N --password-file PATH] [--data-dir DIR] [--reconnect]
       parrox --headless --uin N --password-file PATH [--server HOST[:PORT]] [--data-dir DIR] [--reconnect]
  either with [--proxy KIND://[USER@]HOST:PORT [--proxy-password-file PATH]] [--gateway HOST]
              [--no-direct] [--language ru|en]
       parrox --info UIN --uin N --password-file PATH [--server HOST[:PORT]]
       parrox --register --password-file PATH [--server HOST[:PORT]]
  --server HOST[:PORT]  the login server (port 5190 when not given)
  --uin N               sign the bot on at start with this UIN ...
  --password-file PATH  ... and the password on the first line of this file
  --data-dir DIR        keep the phrase files, parrox.ini and the exported log in DIR
                        (default: the program&apos;s own folder when it may be written and
                        holds phrase files or is not a system folder (/ or one under
                        /usr, /bin, /sbin, /lib*, /opt, /etc, /var); else
                        $XDG_DATA_HOME/parrox, by default ~/.local/share/parrox)
  --headless            run without windows: the log goes to stdout, errors to stderr,
                        the replies come from parrox.ini; SIGTERM and SIGINT end the
                        program, SIGHUP reads the phrase files and parrox.ini again
  --reconnect           sign on again after every end of a session, waiting 5 s at
                        first and up to 10 min
  --language ru|en      the language of the window and the log: Russian or English
                        (default: Language= under [Interface] in parrox.ini, else the
                        locale&apos;s: Russian for ru, uk, be and the C locale, else English)
  --proxy KIND://[USER@]HOST:PORT
                        connect through a proxy; KIND is socks4, socks4a, socks5,
                        https (CONNECT) or http (the ICQ HTTP tunnel)
  --proxy-password-file PATH
                        the proxy user&apos;s password on the first line of this file
  --gateway HOST        the HTTP tunnel&apos;s gateway (default http.proxy.icq.com)
  --no-direct           do not listen for direct connections from other ICQ clients
  --info UIN            sign on, print that user&apos;s information (UTF-8) and end, without a window
  --register            register a new UIN with the password of the file, print it and end
  --help                show this text
  --version             show the version
A headless bot whose UIN or password the server refuses ends with status 6, which no
restart can mend; see man parrox.
</source>
        <translation>Usage: parrox [--server HOST[:PORT]] [--uin N --password-file PATH] [--data-dir DIR] [--reconnect]
       parrox --headless --uin N --password-file PATH [--server HOST[:PORT]] [--data-dir DIR] [--reconnect]
  either with [--proxy KIND://[USER@]HOST:PORT [--proxy-password-file PATH]] [--gateway HOST]
              [--no-direct] [--language ru|en]
       parrox --info UIN --uin N --password-file PATH [--server HOST[:PORT]]
       parrox --register --password-file PATH [--server HOST[:PORT]]
  --server HOST[:PORT]  the login server (port 5190 when not given)
  --uin N               sign the bot on at start with this UIN ...
  --password-file PATH  ... and the password on the first line of this file
  --data-dir DIR        keep the phrase files, parrox.ini and the exported log in DIR
                        (default: the program&apos;s own folder when it may be written and
                        holds phrase files or is not a system folder (/ or one under
                        /usr, /bin, /sbin, /lib*, /opt, /etc, /var); else
                        $XDG_DATA_HOME/parrox, by default ~/.local/share/parrox)
  --headless            run without windows: the log goes to stdout, errors to stderr,
                        the replies come from parrox.ini; SIGTERM and SIGINT end the
                        program, SIGHUP reads the phrase files and parrox.ini again
  --reconnect           sign on again after every end of a session, waiting 5 s at
                        first and up to 10 min
  --language ru|en      the language of the window and the log: Russian or English
                        (default: Language= under [Interface] in parrox.ini, else the
                        locale&apos;s: Russian for ru, uk, be and the C locale, else English)
  --proxy KIND://[USER@]HOST:PORT
                        connect through a proxy; KIND is socks4, socks4a, socks5,
                        https (CONNECT) or http (the ICQ HTTP tunnel)
  --proxy-password-file PATH
                        the proxy user&apos;s password on the first line of this file
  --gateway HOST        the HTTP tunnel&apos;s gateway (default http.proxy.icq.com)
  --no-direct           do not listen for direct connections from other ICQ clients
  --info UIN            sign on, print that user&apos;s information (UTF-8) and end, without a window
  --register            register a new UIN with the password of the file, print it and end
  --help                show this text
  --version             show the version
A headless bot whose UIN or password the server refuses ends with status 6, which no
restart can mend; see man parrox.
</translation>
    </message>
</context>
<context>
    <name>DataFolderLock</name>
    <message>
        <source>another program</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>process %1</source>
        <translation>process %1</translation>
    </message>
    <message>
        <source>process %1 on %2</source>
        <translation>process %1 on %2</translation>
    </message>
    <message>
        <source>parrox: the data folder %1 is in use by %2; end that program first, or give this one another --data-dir</source>
        <translation>parrox: the data folder %1 is in use by %2; end that program first, or give this one another --data-dir</translation>
    </message>
    <message>
        <source>parrox: the data folder %1 could not be locked (%2 could not be written); another program could use it at the same time</source>
        <translation>parrox: the data folder %1 could not be locked (%2 could not be written); another program could use it at the same time</translation>
    </message>
</context>
<context>
    <name>FileReplace</name>
    <message>
        <source>create %1</source>
        <translation>create %1</translation>
    </message>
    <message>
        <source>write %1</source>
        <translation>write %1</translation>
    </message>
    <message>
        <source>create %1: no free temporary name</source>
        <translation>create %1: no free temporary name</translation>
    </message>
    <message>
        <source>%1: not a regular file</source>
        <translation>%1: not a regular file</translation>
    </message>
    <message>
        <source>rename %1 to %2</source>
        <translation>rename %1 to %2</translation>
    </message>
    <message>
        <source>sync %1</source>
        <translation>sync %1</translation>
    </message>
    <message>
        <source>%1: not a commit record of this program</source>
        <translation>%1: not a commit record of this program</translation>
    </message>
    <message>
        <source>remove %1</source>
        <translation>remove %1</translation>
    </message>
    <message>
        <source>rename %1: no free name</source>
        <translation>rename %1: no free name</translation>
    </message>
</context>
<context>
    <name>HeadlessBot</name>
    <message>
        <source> через прокси </source>
        <translation> through the proxy </translation>
    </message>
    <message>
        <source>parrox: the phrase base was not written: %1</source>
        <translation>parrox: the phrase base was not written: %1</translation>
    </message>
    <message>
        <source>Parrox %1 запущен : сервер %2 , номер бота # %3 , папка данных %4</source>
        <translation>Parrox %1 started: server %2, bot UIN %3, data folder %4</translation>
    </message>
    <message>
        <source>Бот остановлен , база фраз не изменялась .</source>
        <translation>The bot stopped; the phrase base was not changed.</translation>
    </message>
    <message>
        <source>parrox: the phrase base was not saved: %1</source>
        <translation>parrox: the phrase base was not saved: %1</translation>
    </message>
    <message>
        <source>Бот остановлен , база фраз сохранена .</source>
        <translation>The bot stopped; the phrase base was saved.</translation>
    </message>
    <message>
        <source>parrox: the phrase base in %1 was not reloaded (%2); the bot goes on with the phrases it had</source>
        <translation>parrox: the phrase base in %1 was not reloaded (%2); the bot goes on with the phrases it had</translation>
    </message>
    <message>
        <source>База фраз и parrox.ini перечитаны : фраз %1 .</source>
        <translation>The phrase base and parrox.ini were read again: %1 phrases.</translation>
    </message>
    <message>
        <source>Бота добавили в контакт лист : </source>
        <translation>Added the bot to a contact list: </translation>
    </message>
    <message>
        <source>signing on as %1 at %2</source>
        <translation>signing on as %1 at %2</translation>
    </message>
    <message>
        <source> through the proxy </source>
        <translation> through the proxy </translation>
    </message>
    <message>
        <source>signed on as %1</source>
        <translation>signed on as %1</translation>
    </message>
    <message>
        <source>waiting %1 s to sign on again</source>
        <translation>waiting %1 s to sign on again</translation>
    </message>
    <message>
        <source>Нет подключения к серверу %1 : %2</source>
        <translation>No connection to the server %1: %2</translation>
    </message>
</context>
<context>
    <name>LogExport</name>
    <message>
        <source>Более ранние строки лога удалены : %1</source>
        <translation>Earlier lines of the log were removed: %1</translation>
    </message>
    <message>
        <source>ru</source>
        <comment>the language code of the page</comment>
        <translation>en</translation>
    </message>
    <message>
        <source>Лог бота</source>
        <translation>Bot log</translation>
    </message>
</context>
<context>
    <name>PhraseFileSource</name>
    <message>
        <source>%1 cannot be read</source>
        <translation>%1 cannot be read</translation>
    </message>
    <message>
        <source>%1 is missing</source>
        <translation>%1 is missing</translation>
    </message>
</context>
<context>
    <name>PhraseTable</name>
    <message>
        <source>%1 is too large to be read</source>
        <translation>%1 is too large to be read</translation>
    </message>
    <message>
        <source>the phrase base in %1 was not read whole (%2); </source>
        <translation>the phrase base in %1 was not read whole (%2); </translation>
    </message>
    <message>
        <source>its files stay as they are and no save replaces them until they can be moved aside (%1)</source>
        <translation>its files stay as they are and no save replaces them until they can be moved aside (%1)</translation>
    </message>
    <message>
        <source>its files will be moved aside before the next save</source>
        <translation>its files will be moved aside before the next save</translation>
    </message>
    <message>
        <source>its files were kept as %1</source>
        <translation>its files were kept as %1</translation>
    </message>
    <message>
        <source>the phrase files in %1 changed on disk since they were loaded or saved; they were kept as %2</source>
        <translation>the phrase files in %1 changed on disk since they were loaded or saved; they were kept as %2</translation>
    </message>
    <message>
        <source>Фраза:</source>
        <translation>Phrase:</translation>
    </message>
    <message>
        <source>        Ответ бота :</source>
        <translation>        Bot&apos;s reply:</translation>
    </message>
    <message>
        <source>cnt.bt: its first line is too long for a count</source>
        <translation>cnt.bt: its first line is too long for a count</translation>
    </message>
    <message>
        <source>cnt.bt: a count of %1 rows cannot be held</source>
        <translation>cnt.bt: a count of %1 rows cannot be held</translation>
    </message>
    <message>
        <source>the phrase base does not fit in memory</source>
        <translation>the phrase base does not fit in memory</translation>
    </message>
    <message>
        <source>%1 holds %2 lines, cnt.bt says %3</source>
        <translation>%1 holds %2 lines, cnt.bt says %3</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>out of memory</translation>
    </message>
</context>
<context>
    <name>Reconnector</name>
    <message>
        <source>Сервер не принял номер или пароль : повторных подключений не будет !</source>
        <translation>The server refused the UIN or password: the bot will not sign on again!</translation>
    </message>
    <message>
        <source>Повторное подключение через %1 с (попытка %2) ...</source>
        <translation>Signing on again in %1 s (attempt %2)...</translation>
    </message>
    <message>
        <source>Подключение к серверу (попытка %1) ...</source>
        <translation>Connecting to the server (attempt %1)...</translation>
    </message>
</context>
<context>
    <name>Responder</name>
    <message>
        <source>Извините , но Вы не можете работать со списком в котором более %1 фраз !</source>
        <translation>Sorry, you cannot work with a list of more than %1 phrases!</translation>
    </message>
    <message>
        <source>Обратитесь к разработчику !</source>
        <translation>Please contact the developer!</translation>
    </message>
    <message>
        <source>Внимание сработало ограничение !</source>
        <translation>Warning: a limit was reached!</translation>
    </message>
    <message>
        <source>Бот успешно запущен ...</source>
        <translation>The bot has signed on...</translation>
    </message>
    <message>
        <source>Parrox by %1   Номер бота # %2</source>
        <translation>Parrox by %1   Bot UIN # %2</translation>
    </message>
    <message>
        <source>Не удалось установить подключение с сервером !</source>
        <translation>Could not connect to the server!</translation>
    </message>
</context>
<context>
    <name>ServiceQuery</name>
    <message>
        <source>no answer from the server in time</source>
        <translation>no answer from the server in time</translation>
    </message>
    <message>
        <source>the server refused: %1</source>
        <translation>the server refused: %1</translation>
    </message>
    <message>
        <source>the connection to the server failed</source>
        <translation>the connection to the server failed</translation>
    </message>
    <message>
        <source>the connection to the server failed: %1</source>
        <translation>the connection to the server failed: %1</translation>
    </message>
    <message>
        <source>user %1 does not exist</source>
        <translation>user %1 does not exist</translation>
    </message>
    <message>
        <source>the server refused the registration</source>
        <translation>the server refused the registration</translation>
    </message>
</context>
<context>
    <name>SessionEndWords</name>
    <message>
        <source>Сервер закрыл подключение : с этим номером подключился другой клиент !</source>
        <translation>The server closed the connection: another client signed on with this UIN!</translation>
    </message>
    <message>
        <source>Сервер закрыл подключение (код %1) !</source>
        <translation>The server closed the connection (code %1)!</translation>
    </message>
    <message>
        <source>подключение не установлено или потеряно</source>
        <translation>the connection could not be made or was lost</translation>
    </message>
    <message>
        <source>ответ сервера не удалось разобрать</source>
        <translation>the server&apos;s answer could not be read</translation>
    </message>
    <message>
        <source>сервер не ответил вовремя</source>
        <translation>the server did not answer in time</translation>
    </message>
    <message>
        <source>сервер не принял номер или пароль</source>
        <translation>the server refused the UIN or password</translation>
    </message>
    <message>
        <source>сервер отказал : слишком частые подключения</source>
        <translation>the server refused: too many sign-ons</translation>
    </message>
    <message>
        <source>сервер закрыл подключение</source>
        <translation>the server closed the connection</translation>
    </message>
    <message>
        <source>с этим номером подключился другой клиент</source>
        <translation>another client signed on with this UIN</translation>
    </message>
</context>
<context>
    <name>Taboutfrm</name>
    <message>
        <source>Parrox - простой бот для аськи !
Просто введите номер ICQ и пароль .

При получении сообщения бот проверит его по своей базе 
фраз , если фраза найдена в списке ,тогда бот автоматически 
ответит  !

Бот идеально подходит для создания справочной системы !</source>
        <translation>Parrox - a simple bot for ICQ!
Just enter the ICQ number and the password.

When a message comes in, the bot looks it up in its phrase
base; if the phrase is in the list, the bot answers it
automatically!

The bot is just right for an information service!</translation>
    </message>
    <message>
        <source>  ***  the Parrox developers  ***  </source>
        <translation>  ***  the Parrox developers  ***  </translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About Parrox</translation>
    </message>
    <message>
        <source>Версия %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Taddfrm</name>
    <message>
        <source>Добавление фразы</source>
        <translation>Add a phrase</translation>
    </message>
    <message>
        <source>Фраза :</source>
        <translation>Phrase:</translation>
    </message>
    <message>
        <source>Ответ бота :</source>
        <translation>Bot&apos;s reply:</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Tchangefrm</name>
    <message>
        <source>Заменить фразу</source>
        <translation>Change a phrase</translation>
    </message>
    <message>
        <source>Заменить фразу :</source>
        <translation>Change the phrase:</translation>
    </message>
    <message>
        <source>На :</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Tdeletefrm</name>
    <message>
        <source>Удалить ?</source>
        <translation>Delete?</translation>
    </message>
    <message>
        <source>Удалить выбранную фразу ?</source>
        <translation>Delete the selected phrase?</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Texceptionfrm</name>
    <message>
        <source>Настройки сообщений</source>
        <translation>Message settings</translation>
    </message>
    <message>
        <source>Если фраза не найдена в списке фраз , то бот напишет следующее :</source>
        <translation>If a message matches no phrase in the list, the bot writes:</translation>
    </message>
    <message>
        <source>Если Вас добавят в контакт лист , то бот напишет следующее :</source>
        <translation>If someone adds you to a contact list, the bot writes:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Texitfrm</name>
    <message>
        <source>!!!!</source>
        <translation>!!!!</translation>
    </message>
    <message>
        <source>Вы действительно хотите выйти из программы ?</source>
        <translation>Do you really want to exit the program?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Tloginfrm</name>
    <message>
        <source>&apos;%1&apos; is not a valid integer value.</source>
        <translation>&apos;%1&apos; is not a valid integer value.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid server address (HOST or HOST:PORT).</source>
        <translation>&apos;%1&apos; is not a valid server address (HOST or HOST:PORT).</translation>
    </message>
    <message>
        <source>Настройки подключения</source>
        <translation>Connection settings</translation>
    </message>
    <message>
        <source>UIN#</source>
        <translation>UIN#</translation>
    </message>
    <message>
        <source>PASSWORD#</source>
        <translation>PASSWORD#</translation>
    </message>
    <message>
        <source>SERVER#</source>
        <translation>SERVER#</translation>
    </message>
    <message>
        <source>Использовать прокси</source>
        <translation>Use a proxy</translation>
    </message>
    <message>
        <source>Подключиться</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Внимание если UIN или пароль неверны ,<byte value="xd"/>
 то перезапустите программу во избежание ошибок !</source>
        <translation>Warning: if the UIN or password is wrong,
restart the program to avoid errors!</translation>
    </message>
    <message>
        <source>Настройки прокси</source>
        <translation>Proxy settings</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Тип</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>HTTP-туннель</source>
        <translation>HTTP tunnel</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Шлюз</source>
        <translation>Gateway</translation>
    </message>
</context>
<context>
    <name>Tmainfrm</name>
    <message>
        <source>Parrox отвечает на сообщения ICQ по списку фраз.

1. «Подключение» → «Настройки подключения»: введите UIN, пароль и сервер, нажмите «Подключиться».
2. «Фразы»: добавляйте, изменяйте и удаляйте пары «фраза — ответ». Сообщение ищется в списке целиком, без учёта регистра букв.
3. «Настройки сообщений»: ответ на фразу, которой нет в списке, и приветствие для того, кто добавил бота в контакт лист.
4. «Логи»: строку лога можно добавить в список фраз (правая кнопка мыши), а лог — сохранить как HTML.
5. Клавиши в списке фраз: Insert — добавить, Delete — удалить, Enter или двойной щелчок — изменить; F1 — справка, Ctrl+Q — выход.

Список фраз сохраняется при выходе из программы.</source>
        <translation>Parrox answers ICQ messages from a list of phrases.

1. “Connection” → “Connection settings”: enter the UIN, the password and the server, then press “Connect”.
2. “Phrases”: add, change and delete “phrase — reply” pairs. A message is looked up in the list as a whole, regardless of letter case.
3. “Message settings”: the reply to a message that matches no phrase in the list, and the greeting for whoever adds the bot to a contact list.
4. “Logs”: a line of the log can be added to the phrase list (right mouse button), and the log saved as HTML.
5. Keys in the phrase list: Insert adds, Delete deletes, Enter or a double click changes; F1 shows this help, Ctrl+Q exits.

The phrase list is saved when the program exits.</translation>
    </message>
    <message>
        <source>подключение…</source>
        <translation>signing on…</translation>
    </message>
    <message>
        <source>в сети</source>
        <translation>online</translation>
    </message>
    <message>
        <source>нет связи</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>Parrox by %1</source>
        <translation>Parrox by %1</translation>
    </message>
    <message>
        <source>Фразы</source>
        <translation>Phrases</translation>
    </message>
    <message>
        <source>Всего фраз в списке :</source>
        <translation>Phrases in the list:</translation>
    </message>
    <message>
        <source>Лог бота :</source>
        <translation>Bot log:</translation>
    </message>
    <message>
        <source>Бота добавили в контакт лист :</source>
        <translation>Added the bot to a contact list:</translation>
    </message>
    <message>
        <source>&amp;Подключение     </source>
        <translation>&amp;Connection     </translation>
    </message>
    <message>
        <source>&amp;Настройки подключения</source>
        <translation>&amp;Connection settings</translation>
    </message>
    <message>
        <source>&amp;Настройки сообщений     </source>
        <translation>&amp;Message settings     </translation>
    </message>
    <message>
        <source>&amp;Настроить</source>
        <translation>&amp;Set up replies</translation>
    </message>
    <message>
        <source>&amp;Фразы     </source>
        <translation>&amp;Phrases     </translation>
    </message>
    <message>
        <source>&amp;Добавить фразу</source>
        <translation>&amp;Add phrase</translation>
    </message>
    <message>
        <source>&amp;Изменить фразу</source>
        <translation>&amp;Change phrase</translation>
    </message>
    <message>
        <source>&amp;Удалить текущую</source>
        <translation>&amp;Delete current</translation>
    </message>
    <message>
        <source>&amp;Логи      </source>
        <translation>&amp;Logs      </translation>
    </message>
    <message>
        <source>&amp;Просмотр логов</source>
        <translation>&amp;View logs</translation>
    </message>
    <message>
        <source>&amp;Сохранить лог как HTML ...</source>
        <translation>&amp;Save log as HTML...</translation>
    </message>
    <message>
        <source>П&amp;омощь     </source>
        <translation>&amp;Help     </translation>
    </message>
    <message>
        <source>&amp;Справка</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;О программе</source>
        <translation>&amp;About Parrox</translation>
    </message>
    <message>
        <source>&amp;Выход из программы      </source>
        <translation>E&amp;xit      </translation>
    </message>
    <message>
        <source>&amp;Удалить фразу</source>
        <translation>&amp;Delete phrase</translation>
    </message>
    <message>
        <source>&amp;Добавить фразу в список фраз  </source>
        <translation>&amp;Add to the phrase list  </translation>
    </message>
    <message>
        <source>База фраз прочитана не полностью, поэтому её файлы не будут перезаписаны.

</source>
        <translation>The phrase base was not read in full, so its files will not be overwritten.

</translation>
    </message>
    <message>
        <source>Не удалось сохранить базу фраз; старые файлы остались как были.

</source>
        <translation>The phrase base could not be saved; the old files were left as they were.

</translation>
    </message>
    <message>
        <source>Файлы базы фраз были изменены на диске после загрузки; они сохранены как </source>
        <translation>The phrase files were changed on disk after they were loaded; they were kept as </translation>
    </message>
    <message>
        <source>Файлы базы фраз в папке %1 были изменены на диске после загрузки.

Изменённые файлы сохранены как %2, а список фраз записан заново.</source>
        <translation>The phrase files in the folder %1 were changed on disk after they were loaded.

The changed files were kept as %2, and the phrase list was written anew.</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Cannot create file &quot;%1&quot;.</source>
        <translation>Cannot create file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Просмотреть лог в обозревателе ?</source>
        <translation>View the log in a web browser?</translation>
    </message>
    <message>
        <source>Лог сохранён в файл %1</source>
        <translation>The log was saved to %1</translation>
    </message>
</context>
<context>
    <name>Tvalisfrm</name>
    <message>
        <source>Данная фраза уже в списке !</source>
        <translation>The phrase is already in the list!</translation>
    </message>
    <message>
        <source>Данная фраза уже есть в списке ! Заменить её ?</source>
        <translation>This phrase is already in the list! Replace it?</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WindowProgram</name>
    <message>
        <source>Папка данных уже занята другой копией Parrox.

</source>
        <translation>The data folder is already in use by another copy of Parrox.

</translation>
    </message>
    <message>
        <source>parrox: the phrase base was not saved: %1</source>
        <translation>parrox: the phrase base was not saved: %1</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>parrox: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); parrox --headless runs the bot without one
</source>
        <translation>parrox: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); parrox --headless runs the bot without one
</translation>
    </message>
</context>
</TS>
