// Texts of the list pages, the bulk registration and proxy-check dialogs (part of texts.h).
#pragma once

namespace korvanel::text {

// ---- list pages: shared ----
inline constexpr const char kMenuEnable[] = "有効化";
inline constexpr const char kMenuDisable[] = "無効化";
inline constexpr const char kMenuDelete[] = "削除";
inline constexpr const char kColumnOnOff[] = "ON/OFF";
inline constexpr const char kRefusedTitle[] = "登録できませんでした";
inline constexpr const char kDeletedDetail[] = "..";
inline constexpr const char kSpaceDetail[] = " ";
// A limited wait ran out (Use, bulk registration, the cookie switches).
inline constexpr const char kTimeoutName[] = "TIMEOUT...";
inline constexpr const char kSortErrorName[] = "error";
inline constexpr const char kSortErrorDetail[] = "in Sort";

// ---- proxy page ----
inline constexpr const char kProxyPageCaption[] = " プロクシサーバ";
inline constexpr const char kProxyExample[] = "例) proxyhost:8080";
inline constexpr const char kColumnAddress[] = "アドレス";
inline constexpr const char kColumnKind[] = "種類";
inline constexpr const char kColumnSpeed[] = "スピード";
// What the proxy speaks, in a column of its own.
inline constexpr const char kColumnUpstreamKind[] = "方式";
inline constexpr const char kUpstreamHttp[] = "HTTP";
inline constexpr const char kUpstreamSocks5[] = "SOCKS5";
inline constexpr const char kUpstreamSocks4a[] = "SOCKS4a";
inline constexpr const char kProxyFormatRefusal[] =
    "・プロクシをひとつあたり216文字以内にしてください。\r\n"
    "・proxyhost:8080　の形式で入力してください。\r\n"
    "・日本語文字、' \\ ' 、' % '  を禁止文字にしています。";
// A proxy typed as a URL that is not one of the forms, and one whose login cannot be sent.
inline constexpr const char kProxyUrlRefusal[] =
    "・proxyhost:8080　の形式か、\r\n"
    "  http:// socks5:// socks5h:// socks4a:// socks4:// で始まるURL\r\n"
    "  (socks5://ユーザー名:パスワード@proxyhost:1080　のようにログインも書けます)\r\n"
    "  で入力してください。";
inline constexpr const char kProxyLoginRefusal[] =
    "・ユーザー名とパスワードはそれぞれ255バイト以内にしてください。\r\n"
    "・ユーザー名には ' : ' を使えません。\r\n"
    "・socks4a:// と socks4:// にはパスワードを付けられません。";
inline constexpr const char kProxyLimitRefusal[] = "プロクシサーバの登録を200件までにしています。";
inline constexpr const char kProxyAdded[] = "プロクシサーバのリストに加えました";
inline constexpr const char kProxyDeleted[] = "プロクシサーバを一件削除しました";
inline constexpr const char kProxySet[] = "プロクシサーバを設定しました";
inline constexpr const char kProxyReleased[] = "プロクシサーバを無効にしました";
inline constexpr const char kProxySetFailed[] = "プロクシサーバの設定に失敗しました";
inline constexpr const char kStatusBarProxy[] = "プロクシサーバ： ";
inline constexpr const char kCheckCompleteName[] = "complete";
inline constexpr const char kCheckCompleteDetail[] = "proxy check";
// How the checker's kind codes are drawn.
inline constexpr const char kKindNotAnonymous[] = "notAnonymous";
inline constexpr const char kKindAnonymous[] = "Anonymous";
inline constexpr const char kKindNotChecked[] = "(not check)";
inline constexpr const char kKindUnsupported[] = "(unsupport)";
inline constexpr const char kKindDead[] = "(dead)";
inline constexpr const char kSpeedFormat[] = "%1 (ms)";

// ---- User-Agent page ----
inline constexpr const char kUserAgentPageCaption[] = " ユーザーエージェント";
inline constexpr const char kUserAgentExample[] =
    "例) Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)";
inline constexpr const char kColumnUserAgent[] = "ユーザーエージェント";
inline constexpr const char kUserAgentFormatRefusal[] =
    "・ﾕｰｻﾞｰｴｰｼﾞｪﾝﾄを216文字以内にしてください。\r\n"
    "・日本語文字、' : '、' \\ ' 、' % '  を禁止文字にしています。";
inline constexpr const char kUserAgentLimitRefusal[] =
    "ﾕｰｻﾞｰｴｰｼﾞｪﾝﾄの登録を200件までにしています。";
inline constexpr const char kUserAgentAdded[] = "User-Agentのリストに加えました";
inline constexpr const char kUserAgentSet[] = "User-Agentを設定しました";
inline constexpr const char kUserAgentReleased[] = "User-Agentの設定を無効にしました";
inline constexpr const char kUserAgentDeleted[] = "User-Agentを一件削除しました";
inline constexpr const char kStatusBarUserAgent[] = "User-Agentの書き換え ： ";

// ---- header rule pages ----
inline constexpr const char kSendRulePageCaption[] = " 送信ヘッダ";
inline constexpr const char kReceiveRulePageCaption[] = " 受信ヘッダ";
inline constexpr const char kColumnHeader[] = "ヘッダー";
inline constexpr const char kColumnContent[] = "内容";
inline constexpr const char kColumnAction[] = "動作";
inline constexpr const char kActionAdd[] = "加える";
inline constexpr const char kActionRemove[] = "消す";
inline constexpr const char kActionChange[] = "変える";
inline constexpr const char kRuleFormatRefusal[] =
    "・ヘッダの名前を64文字以内、内容を155文字以内に\r\n"
    "  してください。\r\n"
    "・日本語文字、' : '、' \\ ' 、' % '  を禁止文字にしています。";
inline constexpr const char kRuleEnableRefusal[] = "有効の設定は15件までにしてください";
inline constexpr const char kSendNameExample[] = "例） User-Agent";
inline constexpr const char kSendContentExample[] = "例） dummy";
inline constexpr const char kSendActionExample[] = "例） 消す";
inline constexpr const char kReceiveNameExample[] = "例） Content-Type";
inline constexpr const char kReceiveContentExample[] = "例） text/html";
inline constexpr const char kReceiveActionExample[] = "例） 変える";
inline constexpr const char kSendRuleLimit[] = "KORVANELの送信ヘッダの登録を100件以内にしています";
inline constexpr const char kReceiveRuleLimit[] =
    "KORVANELの受信ヘッダの登録を100件以内にしています";
inline constexpr const char kSendRuleAdded[] = "送信ヘッダのリストに加えました";
inline constexpr const char kReceiveRuleAdded[] = "受信ヘッダのリストに加えました";
inline constexpr const char kSendRuleEnabled[] = "送信ヘッダ一件を有効にしました";
inline constexpr const char kReceiveRuleEnabled[] = "受信ヘッダ一件を有効にしました";
inline constexpr const char kSendRuleDisabled[] = "送信ヘッダ一件を無効にしました";
inline constexpr const char kReceiveRuleDisabled[] = "受信ヘッダ一件を無効にしました";
inline constexpr const char kSendRuleDeleted[] = "送信ヘッダの設定を一件削除しました";
inline constexpr const char kReceiveRuleDeleted[] = "受信ヘッダの設定を一件削除しました";

// ---- bulk registration dialogs ----
inline constexpr const char kBulkProxyCaption[] = "プロクシサーバの一括登録";
inline constexpr const char kBulkUserAgentCaption[] = "ユーザーエージェントの一括登録";
inline constexpr const char kBulkHint[] = "一行に一つずつお願いします。";
inline constexpr const char kBulkRegister[] = "登録";
inline constexpr const char kBulkClose[] = "終了";
inline constexpr const char kBulkTooLargeTitle[] = "%dKB.";
inline constexpr const char kBulkTooLargeText[] = "登録に際しサイズを8192KB以内にしてください";
inline constexpr const char kBulkProxyTimeout[] = "プロクシサーバの登録に失敗しました";
inline constexpr const char kBulkUserAgentTimeout[] = "User-Agentの登録に失敗しました";
inline constexpr const char kBulkDoneTitle[] = "登録終了";
inline constexpr const char kBulkDoneText[] = "登録しました";

// ---- proxy-check dialog ----
inline constexpr const char kCheckDialogCaption[] = "Proxyチェック";
inline constexpr const char kCheckDialogOk[] = "OK";

}  // namespace korvanel::text
