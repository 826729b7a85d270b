// Publishing from the editor as a person does it: keys into the editor and
// the dialogs, the File menu, real servers, then the bytes on the server.
#include "app/appresources.h"
#include "app/childframe.h"
#include "app/desktopuiservices.h"
#include "app/mainframe.h"
#include "document/rsseditdoc.h"
#include "editor/rsseditview.h"
#include "htmlui/htmlsurface.h"
#include "platform/commandids.h"
#include "platform/settingsfile.h"
#include "postsbar/postsbarcommands.h"
#include "publish/feedsettings.h"
#include "publish/knownhosts.h"
#include "publishtestkit.h"
#include "publishui/feedpublishing.h"
#include "publishui/publishprogressdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class DialogUi final : public DesktopUiServices {
public:
    bool OpenUrl(const QString&) override { return true; }
};

QByteArray Feed(const QByteArray& description = "Hello") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\">\n"
           "<channel><title>Published</title><link>https://feed.example/</link>\n"
           "<item><title>One</title><link>https://feed.example/1</link><description>" +
           description + "</description></item>\n</channel></rss>\n";
}

// A feed of about size bytes, so an upload lasts long enough to be stopped.
QByteArray BigFeed(qint64 size) {
    QByteArray items;
    for (int i = 0; items.size() < size; ++i) {
        QByteArray words = Payload(1000, char('a' + i % 26));
        for (qsizetype at = 7; at < words.size(); at += 8)
            words[at] = ' ';
        items += "<item><title>Post " + QByteArray::number(i) + "</title><description>" + words +
                 "</description></item>\n";
    }
    QByteArray feed = Feed();
    return feed.replace("</channel>", items + "</channel>");
}

QWidget* PageInput(CChildFrame* frame) {
    return frame->view()->surface()->view()->focusProxy();
}

QMessageBox* VisibleError() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == u"publishError" && widget->isVisible())
            return qobject_cast<QMessageBox*>(widget);
    }
    return nullptr;
}

QString ErrorShown() {
    QMessageBox* box = VisibleError();
    return box ? box->text() + u' ' + box->informativeText() : QString();
}

// Clicks a message box's button by its mnemonic, as Alt and the letter do.
void PressMnemonic(QWidget* box, Qt::Key key) {
    box->activateWindow();
    // Mnemonics work in the active window only.
    QVERIFY(QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 2000));
    QTest::keyClick(box, key, Qt::AltModifier);
}

void TypeAndReturn(QWidget* dialog, const QString& field, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(field);
    QVERIFY2(edit, qPrintable(field));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestPublishUi : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void publishKey_noDestination_asksSettingsSavesThenUploads();
    void settingsDialog_storesOnlyWhatOkConfirms_data();
    void settingsDialog_storesOnlyWhatOkConfirms();
    void publishAfterSave_saveKeyUploads();
    void enclosures_uploadedBeforeTheFeed();
    void fileChangedByAnotherProgram_notPublished();
    void sftp_unknownServerAskedThenAdded_changedKeyRefused();
    void ftp_passwordAskedAgainWhenRefused_thenKeptForTheRun();
    void progressCancel_keepsOldRemoteFile();
    void closingWhileUploading_asks_data();
    void closingWhileUploading_asks();

private:
    CChildFrame* open(const QByteArray& bytes, const QString& name = u"feed.xml"_s);
    // Answers the next modal dialog, which must be the one named, once it shows,
    // while the command that opens it runs. Several wait their turn.
    void answer(const QString& dialogName, std::function<void(QWidget*)> act);
    void storeSettings(const QString& feedPath, const FeedPublishSettings& settings);
    // Chooses an item of the File menu with the keyboard.
    bool chooseFromFileMenu(int id);
    bool waitUntilIdle(int ms = 60000);
    // A key in the editor. Without a window manager the main window does not
    // get its focus back by itself once a dialog has gone.
    void pressKey(CChildFrame* frame, Qt::Key key, Qt::KeyboardModifiers modifiers);

    std::unique_ptr<DialogUi> m_ui;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<QTemporaryDir> m_dir;
    struct Answer {
        QString name;
        std::function<void(QWidget*)> act;
    };
    QList<Answer> m_answers;
    QList<QPointer<QWidget>> m_answered;
    QStringList m_unexpected;
    QTimer m_poll;
};

void TestPublishUi::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_ui = std::make_unique<DialogUi>();
    m_frame = std::make_unique<CMainFrame>(m_ui.get());
    m_ui->setParentWidget(m_frame.get());
    m_frame->publishing()->setKnownHostsFile(m_dir->filePath(u"known_hosts"_s));
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
    m_answers.clear();
    m_answered.clear();
    m_unexpected.clear();
    m_poll.setInterval(50);
    m_poll.disconnect();
    connect(&m_poll, &QTimer::timeout, this, [this] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (m_answers.isEmpty() || !dialog || !dialog->isVisible() || m_answered.contains(dialog))
            return;
        m_answered.append(dialog);
        if (dialog->objectName() != m_answers.first().name) {
            m_unexpected.append(dialog->objectName());
            return;
        }
        auto act = m_answers.takeFirst().act;
        // A moment for the dialog to settle, as a person's eyes need one.
        QTimer::singleShot(150, dialog, [dialog, act] { act(dialog); });
    });
    m_poll.start();
}

void TestPublishUi::cleanup() {
    m_poll.stop();
    QVERIFY2(m_unexpected.isEmpty(), qPrintable(m_unexpected.join(u", "_s)));
    for (CChildFrame* frame : m_frame->childFrames())
        frame->document()->SetModifiedFlag(false);
    m_frame.reset();
    m_ui.reset();
    m_dir.reset();
}

CChildFrame* TestPublishUi::open(const QByteArray& bytes, const QString& name) {
    const QString path = m_dir->filePath(name);
    if (!WriteAll(path, bytes) || !m_frame->openDocumentFile(path))
        return nullptr;
    CChildFrame* frame = m_frame->activeChildFrame();
    if (!frame->view()->waitUntilLoaded())
        return nullptr;
    QTest::qWait(300);
    return frame;
}

void TestPublishUi::answer(const QString& dialogName, std::function<void(QWidget*)> act) {
    m_answers.append({dialogName, std::move(act)});
}

void TestPublishUi::storeSettings(const QString& feedPath, const FeedPublishSettings& settings) {
    QVERIFY(settings.Store(SettingsIniPath(), feedPath));
}

bool TestPublishUi::chooseFromFileMenu(int id) {
    QMenu* menu = m_frame->menuNamed(u"File"_s);
    QAction* action = m_frame->commandAction(id);
    menu->popup(m_frame->mapToGlobal(QPoint(10, 30)));
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }) || !action->isEnabled())
        return false;
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    m_frame->activateWindow();
    return true;
}

bool TestPublishUi::waitUntilIdle(int ms) {
    return QTest::qWaitFor([this] { return !m_frame->publishing()->isBusy(); }, ms);
}

void TestPublishUi::pressKey(CChildFrame* frame, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == m_frame.get(); }));
    QTest::keyClick(PageInput(frame), key, modifiers);
}

void TestPublishUi::publishKey_noDestination_asksSettingsSavesThenUploads() {
    CChildFrame* frame = open(Feed());
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    QTest::keyClicks(PageInput(frame), u"typed"_s);
    QTRY_VERIFY(frame->document()->IsModified());

    const QString site = m_dir->filePath(u"site"_s);
    QVERIFY(QDir().mkpath(site));
    const QString url = QUrl::fromLocalFile(site).toString() + u'/';
    answer(u"publishSettingsDialog"_s,
           [url](QWidget* dialog) { TypeAndReturn(dialog, u"destination"_s, url); });
    pressKey(frame, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(site + u"/feed.xml"_s), 20000);
    QVERIFY(waitUntilIdle());
    QVERIFY(!frame->document()->IsModified());
    const QByteArray local = ReadAll(path);
    QVERIFY(local.contains("typed"));
    QCOMPARE(ReadAll(site + u"/feed.xml"_s), local);
    QCOMPARE(Leftovers(site), QStringList());
    QCOMPARE(FeedPublishSettings::Load(SettingsIniPath(), path).destination, url);
    QVERIFY(m_frame->statusBar()->currentMessage().startsWith(u"Published feed.xml"_s));
}

void TestPublishUi::settingsDialog_storesOnlyWhatOkConfirms_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("escape keeps every key")
        << u"ftp://example.com/x.xml"_s << false << QString() << QString();
    QTest::newRow("ok stores, the user in the address")
        << u"sftp://bob@example.com/www/"_s << true << u"sftp://bob@example.com/www/"_s
        << QString();
    QTest::newRow("a password in the address is refused")
        << u"ftp://bob:hunter2@example.com/x.xml"_s << false << QString() << u"password"_s;
    QTest::newRow("the feed file itself is refused")
        << u"FEED"_s << false << QString() << u"itself"_s;
}

void TestPublishUi::settingsDialog_storesOnlyWhatOkConfirms() {
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, stored);
    QFETCH(QString, refusal);
    CChildFrame* frame = open(Feed());
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    if (typed == u"FEED")
        typed = QUrl::fromLocalFile(path).toString();
    FeedPublishSettings before;
    before.destination = u"ftps://alice@old.example/feed.xml"_s;
    before.publishAfterSave = true;
    before.mediaBaseUrl = u"https://old.example/media/"_s;
    storeSettings(path, before);
    const QByteArray ini = ReadAll(SettingsIniPath());

    QString error;
    answer(u"publishSettingsDialog"_s, [&](QWidget* dialog) {
        QCOMPARE(dialog->findChild<QLineEdit*>(u"user"_s)->text(), u"alice"_s);
        auto* user = dialog->findChild<QLineEdit*>(u"user"_s);
        QTest::keyClick(user, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(user, Qt::Key_Delete);
        auto* after = dialog->findChild<QCheckBox*>(u"publishAfterSave"_s);
        QTest::keyClick(after, Qt::Key_Space);
        QVERIFY(!after->isChecked());
        auto* destination = dialog->findChild<QLineEdit*>(u"destination"_s);
        QTest::keyClick(destination, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(destination, typed);
        // Where the user leaves the field for the next.
        QTest::keyClick(destination, Qt::Key_Tab);
        if (!refusal.isEmpty()) {
            QTest::keyClick(destination, Qt::Key_Return);
            error = dialog->findChild<QLabel*>(u"error"_s)->text();
        }
        if (dialog->isVisible())
            QTest::keyClick(destination, ok ? Qt::Key_Return : Qt::Key_Escape);
    });
    QVERIFY(chooseFromFileMenu(ID_FILE_PUBLISH_SETTINGS));
    QTRY_VERIFY(m_answers.isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());

    if (!ok) {
        QCOMPARE(ReadAll(SettingsIniPath()), ini);
        QVERIFY2(error.contains(refusal), qPrintable(error));
        return;
    }
    const FeedPublishSettings after = FeedPublishSettings::Load(SettingsIniPath(), path);
    QCOMPARE(after.destination, stored);
    QVERIFY(!after.publishAfterSave);
    QCOMPARE(after.mediaBaseUrl, before.mediaBaseUrl);
    QVERIFY(!ReadAll(SettingsIniPath()).contains("hunter2"));
}

void TestPublishUi::publishAfterSave_saveKeyUploads() {
    CChildFrame* frame = open(Feed());
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    const QString site = m_dir->filePath(u"site"_s);
    QVERIFY(QDir().mkpath(site));
    FeedPublishSettings settings;
    settings.destination = QUrl::fromLocalFile(site + u"/copy.xml"_s).toString();
    settings.publishAfterSave = true;
    storeSettings(path, settings);

    QTest::keyClicks(PageInput(frame), u"saved"_s);
    QTRY_VERIFY(frame->document()->IsModified());
    pressKey(frame, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(site + u"/copy.xml"_s).contains("saved"), 20000);
    QVERIFY(waitUntilIdle());
    QCOMPARE(ReadAll(site + u"/copy.xml"_s), ReadAll(path));
}

void TestPublishUi::enclosures_uploadedBeforeTheFeed() {
    QByteArray bytes = Feed();
    bytes.replace("</item>", "<enclosure url=\"https://example.com/media/ep%201.mp3\" "
                             "length=\"5000\" type=\"audio/mpeg\"/></item>");
    CChildFrame* frame = open(bytes);
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    QVERIFY(WriteAll(m_dir->filePath(u"ep 1.mp3"_s), Payload(5000, 'm')));
    const QString site = m_dir->filePath(u"site"_s);
    QVERIFY(QDir().mkpath(site));
    FeedPublishSettings settings;
    settings.destination = QUrl::fromLocalFile(site).toString() + u'/';
    settings.uploadEnclosures = true;
    settings.mediaBaseUrl = u"https://example.com/media/"_s;
    storeSettings(path, settings);

    QVERIFY(chooseFromFileMenu(ID_FILE_PUBLISH));
    QVERIFY(waitUntilIdle());
    QCOMPARE(ErrorShown(), QString());
    QCOMPARE(ReadAll(site + u"/ep 1.mp3"_s), Payload(5000, 'm'));
    QCOMPARE(ReadAll(site + u"/feed.xml"_s), bytes);
}

void TestPublishUi::fileChangedByAnotherProgram_notPublished() {
    CChildFrame* frame = open(Feed());
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    const QString site = m_dir->filePath(u"site"_s);
    QVERIFY(QDir().mkpath(site));
    FeedPublishSettings settings;
    settings.destination = QUrl::fromLocalFile(site).toString() + u'/';
    storeSettings(path, settings);
    QVERIFY(WriteAll(path, Feed("written by another program")));

    QString told;
    answer(QString(), [&told](QWidget* box) {
        told = static_cast<QMessageBox*>(box)->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QVERIFY(chooseFromFileMenu(ID_FILE_PUBLISH));
    QTRY_VERIFY(m_answers.isEmpty());
    QVERIFY2(told.contains(u"another program"_s), qPrintable(told));
    QVERIFY(!m_frame->publishing()->isBusy());
    QVERIFY(!QFile::exists(site + u"/feed.xml"_s));
}

void TestPublishUi::sftp_unknownServerAskedThenAdded_changedKeyRefused() {
    TestTarget target;
    QVERIFY(target.start(u"sftp"_s, u"my feed.xml"_s));
    const QString knownHosts = m_dir->filePath(u"known_hosts"_s);
    QVERIFY(WriteAll(knownHosts, "# kept as it is\n"));
    CChildFrame* frame = open(Feed("first"), u"my feed.xml"_s);
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    FeedPublishSettings settings;
    settings.destination = target.destination.url().toString();
    settings.keyFile = target.destination.keyFile;
    storeSettings(path, settings);

    auto* ssh = static_cast<SshServer*>(target.server.get());
    const QByteArray blob =
        QByteArray::fromBase64(ReadAll(ssh->hostKey() + u".pub"_s).split(' ').value(1));
    QString shown;
    answer(u"hostKeyQuestion"_s, [&shown](QWidget* box) {
        shown = static_cast<QMessageBox*>(box)->informativeText();
        PressMnemonic(box, Qt::Key_A);
    });
    pressKey(frame, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(waitUntilIdle());
    QCOMPARE(ErrorShown(), QString());
    QVERIFY(shown.contains(SshKeyFingerprint(blob)));
    QCOMPARE(ReadAll(target.remoteFile()), ReadAll(path));
    const QByteArray hosts = ReadAll(knownHosts);
    QVERIFY(hosts.startsWith("# kept as it is\n"));
    QVERIFY(hosts.contains(KnownHostName(u"127.0.0.1"_s, ssh->port()).toUtf8()));

    // The same server with another key: refused without a question, nothing sent.
    const QByteArray published = ReadAll(target.remoteFile());
    const QString otherKey = ssh->folder() + u"/other_host_key"_s;
    QVERIFY(MakeSshKey(otherKey));
    ssh->kill();
    QVERIFY(ssh->start(otherKey, ssh->port()));
    QTest::keyClicks(PageInput(frame), u"second"_s);
    QTRY_VERIFY(frame->document()->IsModified());
    pressKey(frame, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(waitUntilIdle());
    QMessageBox* error = VisibleError();
    QVERIFY2(error, qPrintable(m_frame->statusBar()->currentMessage()));
    QVERIFY2(error->informativeText().contains(u"has changed"_s),
             qPrintable(error->informativeText()));
    QVERIFY(error->text().contains(u"my feed.xml"_s));
    QCOMPARE(ReadAll(target.remoteFile()), published);
    QCOMPARE(ReadAll(knownHosts), hosts);
    error->close();
}

void TestPublishUi::ftp_passwordAskedAgainWhenRefused_thenKeptForTheRun() {
    TestTarget target;
    QVERIFY(target.start(u"ftp"_s, u"feed.xml"_s));
    CChildFrame* frame = open(Feed());
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    FeedPublishSettings settings;
    settings.destination = target.destination.url().toString();
    storeSettings(path, settings);

    bool refusedShown = false;
    answer(u"passwordDialog"_s, [](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(u"password"_s);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        TypeAndReturn(dialog, u"password"_s, u"wrong"_s);
    });
    answer(u"passwordDialog"_s, [&refusedShown](QWidget* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            refusedShown = refusedShown || label->text().contains(u"refused"_s);
        TypeAndReturn(dialog, u"password"_s, u"secret"_s);
    });
    QVERIFY(chooseFromFileMenu(ID_FILE_PUBLISH));
    QVERIFY(waitUntilIdle());
    QVERIFY(m_answers.isEmpty());
    QVERIFY(refusedShown);
    QCOMPARE(ReadAll(target.remoteFile()), ReadAll(path));

    // Asked once per run of the program: the next publication goes straight on,
    // with the keys typed just before it.
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitFor([this] { return QApplication::activeWindow() == m_frame.get(); }));
    QTest::keyClicks(PageInput(frame), u"again"_s);
    QTest::keyClick(PageInput(frame), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(waitUntilIdle());
    QVERIFY(ReadAll(path).contains("again"));
    QCOMPARE(ReadAll(target.remoteFile()), ReadAll(path));
    QVERIFY(!ReadAll(SettingsIniPath()).contains("secret"));
}

void TestPublishUi::progressCancel_keepsOldRemoteFile() {
    TestTarget target;
    QVERIFY(target.start(u"sftp"_s, u"feed.xml"_s));
    const QByteArray old = Feed("old");
    QVERIFY(WriteAll(target.remoteFile(), old));
    CChildFrame* frame = open(BigFeed(2 * 1024 * 1024));
    QVERIFY(frame);
    FeedPublishSettings settings;
    settings.destination = target.destination.url().toString();
    settings.keyFile = target.destination.keyFile;
    storeSettings(frame->document()->GetPathName(), settings);
    QFile::copy(target.knownHosts, m_dir->filePath(u"known_hosts"_s));
    m_frame->publishing()->setMaxSendSpeed(256 * 1024);

    QVERIFY(m_frame->runCommand(ID_FILE_PUBLISH));
    PublishProgressDialog* progress = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((progress = m_frame->findChild<PublishProgressDialog*>()) &&
                                 progress->isVisible() &&
                                 progress->findChild<QLabel*>(u"bytes"_s)->text().contains(u"/s"_s),
                             20000);
    // The editor keeps the focus: the window came up without taking it.
    QVERIFY(QApplication::focusWidget() != progress->cancelButton());
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    QVERIFY(waitUntilIdle());
    QCOMPARE(ReadAll(target.remoteFile()), old);
    QCOMPARE(Leftovers(target.siteFolder()), QStringList());
    QCOMPARE(ErrorShown(), QString());
    QVERIFY(m_frame->statusBar()->currentMessage().contains(u"cancelled"_s));
}

void TestPublishUi::closingWhileUploading_asks_data() {
    QTest::addColumn<bool>("quit");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("sent");
    QTest::newRow("close feed, keep publishing")
        << false << u"closeWhilePublishing"_s << int(Qt::Key_K) << true;
    QTest::newRow("close feed, stop publishing")
        << false << u"closeWhilePublishing"_s << int(Qt::Key_S) << false;
    QTest::newRow("quit when done") << true << u"quitWhilePublishing"_s << int(Qt::Key_Q) << true;
    QTest::newRow("stop publishing and quit")
        << true << u"quitWhilePublishing"_s << int(Qt::Key_S) << false;
}

void TestPublishUi::closingWhileUploading_asks() {
    QFETCH(bool, quit);
    QFETCH(QString, dialog);
    QFETCH(int, key);
    QFETCH(bool, sent);
    TestTarget target;
    QVERIFY(target.start(u"sftp"_s, u"feed.xml"_s));
    const QByteArray old = Feed("old");
    QVERIFY(WriteAll(target.remoteFile(), old));
    CChildFrame* frame = open(BigFeed(1024 * 1024));
    QVERIFY(frame);
    const QString path = frame->document()->GetPathName();
    FeedPublishSettings settings;
    settings.destination = target.destination.url().toString();
    settings.keyFile = target.destination.keyFile;
    storeSettings(path, settings);
    QFile::copy(target.knownHosts, m_dir->filePath(u"known_hosts"_s));
    m_frame->publishing()->setMaxSendSpeed(256 * 1024);

    QVERIFY(m_frame->runCommand(ID_FILE_PUBLISH));
    QTRY_VERIFY_WITH_TIMEOUT(m_frame->findChild<PublishProgressDialog*>() &&
                                 m_frame->findChild<PublishProgressDialog*>()->isVisible(),
                             20000);
    answer(dialog, [key](QWidget* box) { PressMnemonic(box, Qt::Key(key)); });
    if (quit) {
        QVERIFY(!m_frame->close());
        QTRY_VERIFY_WITH_TIMEOUT(!m_frame->isVisible(), 60000);
        // Nothing runs on once the window has gone.
        QVERIFY(!m_frame->publishing()->isBusy());
    } else {
        pressKey(frame, Qt::Key_W, Qt::ControlModifier);
        QTRY_COMPARE(m_frame->childFrames().size(), 0);
        QVERIFY(waitUntilIdle());
    }
    QVERIFY(m_answers.isEmpty());
    QCOMPARE(ReadAll(target.remoteFile()), sent ? ReadAll(path) : old);
    QCOMPARE(Leftovers(target.siteFolder()), QStringList());
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    // No keyring here: passwords are kept for the run only, as on a desktop without one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrepareHtmlUi();
    QApplication app(argc, argv);
    InitHtmlUiResources();
    InitEditorResources();
    InitPostsBarResources();
    InitAppResources();
    TestPublishUi test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_publishui.moc"
