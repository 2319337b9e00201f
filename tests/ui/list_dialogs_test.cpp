// The header rule pages' limits, the bulk registration dialogs and the proxy-check
// dialog's close rule, driven through their buttons.
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include "runtime/runtime.h"
#include "support/recording_front_end.h"
#include "texts.h"
#include "ui/dialogs/bulk_register_dialog.h"
#include "ui/dialogs/proxy_check_dialog.h"
#include "ui/pages/header_rule_page.h"
#include "ui/widgets/list_columns.h"
#include "ui/widgets/report_view.h"
#include "ui/widgets/skin_button.h"

using namespace korvanel;
using korvanel::testing::RecordingFrontEnd;

// Forwards the run's dialog calls to the open dialog, queued, as the window does.
class ForwardingFrontEnd : public RecordingFrontEnd {
  public:
    void SetCheckLine(int line, std::string_view text) override {
        QString copy = QString::fromUtf8(text.data(), qsizetype(text.size()));
        Forward([line, copy](ui::CheckDialogView* view) { view->setCheckLine(line, copy); });
    }
    void SetCheckProgress(int position, int maximum) override {
        Forward([=](ui::CheckDialogView* view) { view->setCheckProgress(position, maximum); });
    }
    void SetCheckButtons(bool ok, bool close) override {
        Forward([=](ui::CheckDialogView* view) { view->setCheckButtons(ok, close); });
    }
    void StepCheckProgress() override {
        Forward([](ui::CheckDialogView* view) { view->stepCheckProgress(); });
    }
    void CloseCheckDialog(int result) override {
        Forward([result](ui::CheckDialogView* view) { view->closeCheckDialog(result); });
    }

  private:
    template <typename Call>
    void Forward(Call call) {
        QMetaObject::invokeMethod(
            qApp,
            [call] {
                if (ui::CheckDialogView* view = ui::OpenCheckDialogView()) call(view);
            },
            Qt::QueuedConnection);
    }
};

class ListDialogsTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<ForwardingFrontEnd> front_;
    std::unique_ptr<Runtime> rt_;

    void AddRule(ui::HeaderRulePage& page, const QString& name, const QString& value) {
        page.nameEdit()->setText(name);
        page.contentEdit()->setText(value);
        QTest::mouseClick(page.registerButton(), Qt::LeftButton);
    }

  private slots:
    void init() {
        front_ = std::make_unique<ForwardingFrontEnd>();
        rt_ = std::make_unique<Runtime>(*front_);
    }

    // Fifteen enabled rules: enabling any rule, an enabled one too, is refused; the other
    // list is not counted; deleting an enabled rule makes room again.
    void fifteenEnabledRulesPerList() {
        ui::HeaderRulePage send(*rt_, HeaderList::kSend);
        ui::HeaderRulePage receive(*rt_, HeaderList::kReceive);
        for (int i = 0; i < 17; ++i) AddRule(send, QString("x-h%1").arg(i), "v");
        AddRule(receive, "content-type", "text/html");
        QCOMPARE(rt_->settings.send_headers.at(0)->name.str(), std::string("X-h0"));
        QCOMPARE(send.model()->index(0, 3).data().toString(), QString(text::kActionChange));
        for (int i = 0; i < 15; ++i) {
            send.view()->selectOnly(i);
            send.enableSelected();
        }
        QCOMPARE(rt_->settings.send_headers.enabled_count, 16);
        send.view()->selectOnly(0);
        send.enableSelected();
        QCOMPARE(front_->messages().size(), 1u);
        QCOMPARE(front_->messages()[0].second, std::string(text::kRuleEnableRefusal));
        receive.view()->selectOnly(0);
        receive.enableSelected();
        QCOMPARE(rt_->settings.recv_headers.at(0)->enabled, 1);

        send.view()->selectOnly(16);
        QTest::mouseClick(send.deleteButton(), Qt::LeftButton);  // the last, disabled
        QCOMPARE(send.view()->firstSelectedRow(), 15);
        send.view()->selectOnly(3);
        QTest::mouseClick(send.deleteButton(), Qt::LeftButton);  // an enabled one
        QCOMPARE(rt_->settings.send_headers.enabled_count, 15);
        send.view()->selectOnly(14);  // the first still disabled
        send.enableSelected();
        QCOMPARE(rt_->settings.send_headers.at(14)->enabled, 1);
        QCOMPARE(front_->messages().size(), 1u);

        // A name with ':' is refused; a value with ':' is fine; an empty value is ignored.
        AddRule(send, "bad:name", "v");
        QCOMPARE(front_->messages().back().second, std::string(text::kRuleFormatRefusal));
        AddRule(send, "Referer", "http://a/");
        AddRule(send, "Empty", "");
        QCOMPARE(rt_->settings.send_headers.size(), 16);
        QCOMPARE(front_->messages().size(), 2u);
    }

    void bulkRefusalLeavesTheRestInTheBox_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("registered");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("message");
        int proxies = int(ui::BulkList::kProxies);
        int agents = int(ui::BulkList::kUserAgents);
        QTest::newRow("second proxy without a colon")
            << proxies << "a.example:80\n\n\nbad-line\nc.example:81\n"
            << 1 << "bad-line\nc.example:81" << text::kProxyFormatRefusal;
        QTest::newRow("URL forms, then a SOCKS4a URL with a password")
            << proxies
            << "socks5h://u:p%20w@a.example:1080\nhttp://b.example:81\n"
               "socks4a://u:p@c.example:1\n"
            << 2 << "socks4a://u:p@c.example:1" << text::kProxyLoginRefusal;
        QTest::newRow("blank lines only separate")
            << proxies << "\n\na.example:80\n\nb.example:81\n"
            << 2 << "" << text::kBulkDoneText;
        QTest::newRow("user agent with leading spaces")
            << agents << "   Agent/1\nAgent:2\n"
            << 1 << "Agent:2" << text::kUserAgentFormatRefusal;
    }
    void bulkRefusalLeavesTheRestInTheBox() {
        QFETCH(int, list);
        QFETCH(QString, pasted);
        QFETCH(int, registered);
        QFETCH(QString, left);
        QFETCH(QString, message);
        ui::BulkRegisterDialog dialog(*rt_, ui::BulkList(list));
        QStringList shown;
        connect(&dialog, &ui::BulkRegisterDialog::registered,
                [&](const QString& l) { shown << l; });
        dialog.edit()->setPlainText(pasted);
        QTest::mouseClick(dialog.registerButton(), Qt::LeftButton);
        QCOMPARE(shown.size(), registered);
        int stored = list == int(ui::BulkList::kProxies) ? rt_->settings.proxies.size()
                                                         : rt_->settings.user_agents.size();
        QCOMPARE(stored, registered);
        QCOMPARE(dialog.edit()->toPlainText(), left);
        QCOMPARE(QString::fromStdString(front_->messages().back().second), message);
        if (list == int(ui::BulkList::kUserAgents)) QCOMPARE(shown[0], QString("Agent/1"));
        QVERIFY(front_->pane(Pane::kStatus).ends_with("\r\n"));
    }

    void bulkLimits() {
        ui::BulkRegisterDialog dialog(*rt_, ui::BulkList::kProxies);
        dialog.edit()->setPlainText(QString(8193, 'a'));
        QTest::mouseClick(dialog.registerButton(), Qt::LeftButton);
        QCOMPARE(front_->messages().back().first, std::string("8193KB."));
        QVERIFY(rt_->settings.proxies.empty());
        for (int i = 0; i < kProxyCapacity - 1; ++i) rt_->settings.proxies.rows.emplace_back();
        dialog.edit()->setPlainText("a.example:1\nb.example:2\nc.example:3");
        QTest::mouseClick(dialog.registerButton(), Qt::LeftButton);
        QCOMPARE(rt_->settings.proxies.size(), kProxyCapacity);
        QCOMPARE(front_->messages().back().second, std::string(text::kProxyLimitRefusal));
        QCOMPARE(dialog.edit()->toPlainText(), QString("b.example:2\nc.example:3"));
    }

    // Idle, close closes at once; during a run it asks the run to stop and stays open
    // until the run closes it.
    void closeDuringARunWaitsForTheRun() {
        rt_->settings.checkproxyaddress = kDefaultCheckAddress;
        {
            ui::ProxyCheckDialog dialog(*rt_, 3);
            QTRY_COMPARE(dialog.progressBar()->maximum(), 3);
            QCOMPARE(dialog.line(1),
                     QString("外部CGI(ﾃﾞﾌｫﾙﾄ:%1)に").arg(kDefaultCheckAddress.data()));
            dialog.show();
            QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
        }
        rt_->settings.checkproxyaddress = "http://127.0.0.1:9/x.cgi";
        ui::ProxyCheckDialog dialog(*rt_, 0);
        QTRY_COMPARE(dialog.line(1), QString("http://127.0.0.1:9/x.cgiに"));
        QCOMPARE(dialog.line(2), QString(text::kCheckDialogLine2));
        dialog.show();
        rt_->check_stopped = 0;  // as while a run hands out its proxies
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
        QCOMPARE(rt_->check_stopped, 1);
        QVERIFY(dialog.isVisible());
        rt_->front.CloseCheckDialog(1);  // the run, once its workers have ended
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), 1);
    }
};

QTEST_MAIN(ListDialogsTest)
#include "list_dialogs_test.moc"
