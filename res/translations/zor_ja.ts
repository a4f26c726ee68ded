<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Zor</source>
        <translation>バージョン情報 TestZor</translation>
    </message>
    <message>
        <source>Bench monitor for Zor modules</source>
        <translation>Zor モジュール ベンチモニター</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>File(&amp;F)</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>Exit(&amp;X)</source>
        <translation>アプリケーションの終了(&amp;X)</translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>Version Information Zor(&amp;A)...</source>
        <translation>バージョン情報 TestZor(&amp;A)...</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>レディ</translation>
    </message>
    <message>
        <source>Review a Record File(&amp;R)...</source>
        <translation>測定記録ファイルを見る(&amp;R)...</translation>
    </message>
    <message>
        <source>Review the Live Record(&amp;L)</source>
        <translation>測定中の記録を見る(&amp;L)</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help and exit.</source>
        <translation>このヘルプを表示して終了します。</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>バージョンを表示して終了します。</translation>
    </message>
    <message>
        <source>Use the simulated bench: the built-in one with --simulate alone, the one the file describes with --simulate=&lt;bench file&gt;.</source>
        <translation>シミュレーションのベンチを使います: --simulate だけなら組み込みのベンチ、--simulate=&lt;bench file&gt; ならそのファイルが記述するベンチ。</translation>
    </message>
    <message>
        <source>Bench monitor for USB photomultiplier modules and acquisition boards.</source>
        <translation>USB 光電子増倍管モジュールと収録ボードのベンチモニター。</translation>
    </message>
    <message>
        <source>A record file (*.kelzord) to open.</source>
        <translation>開く測定記録ファイル (*.kelzord)。</translation>
    </message>
    <message>
        <source>--simulate= needs a bench file</source>
        <translation>--simulate= にはベンチファイルが必要です</translation>
    </message>
    <message>
        <source>%1 ignored: only one record file is opened</source>
        <translation>%1 は無視されました: 開く測定記録ファイルは 1 つだけです</translation>
    </message>
    <message>
        <source>usage: Zor [-h] [-V] [--simulate[=&lt;bench file&gt;]] [--review &lt;record file&gt;] [--] [&lt;record file&gt;]</source>
        <translation>使い方: Zor [-h] [-V] [--simulate[=&lt;bench file&gt;]] [--review &lt;record file&gt;] [--] [&lt;record file&gt;]</translation>
    </message>
    <message>
        <source>Show a record file (*.kelzord) in the review window as well.</source>
        <translation>測定記録ファイル (*.kelzord) をレビューウィンドウにも表示します。</translation>
    </message>
</context>
<context>
    <name>CTestZorApp</name>
    <message>
        <source>Opening %1 ...</source>
        <translation>%1 を開いています...</translation>
    </message>
    <message>
        <source>Saving %1 ...</source>
        <translation>%1 を保存しています...</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Not enough memory for the measurement record.</source>
        <translation>測定記録のためのメモリが足りません。</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>無題</translation>
    </message>
    <message>
        <source>Record saved to %1</source>
        <translation>測定記録を %1 に保存しました</translation>
    </message>
    <message>
        <source>Record opened: %1</source>
        <translation>測定記録を開きました: %1</translation>
    </message>
    <message>
        <source>%1 points restored from the run journal</source>
        <translation>測定ジャーナルから %1 点を復元しました</translation>
    </message>
</context>
<context>
    <name>CTestZorView</name>
    <message>
        <source>Detected</source>
        <translation>検出</translation>
    </message>
    <message>
        <source>Release</source>
        <translation>解除</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>測定開始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Input error</source>
        <translation>入力エラー</translation>
    </message>
    <message>
        <source>Setting range</source>
        <translation>設定範囲</translation>
    </message>
    <message>
        <source>uA</source>
        <translation>μA</translation>
    </message>
    <message>
        <source>Are you sure you want to delete?</source>
        <translation>削除してよろしいですか</translation>
    </message>
    <message>
        <source>current</source>
        <translation>電流</translation>
    </message>
    <message>
        <source>[magnification]</source>
        <translation>[倍率]</translation>
    </message>
    <message>
        <source>variable</source>
        <translation>変動</translation>
    </message>
    <message>
        <source>v a r i a b l e</source>
        <translation>変　動</translation>
    </message>
    <message>
        <source>O
u
t
p
u
t

C
u
r
r
e
n
t</source>
        <extracomment>The words Output and Current written downwards, one letter per line, an empty line between them.</extracomment>
        <translation>出　力　電　流</translation>
    </message>
    <message>
        <source>Retrieving ...</source>
        <translation>取得中...</translation>
    </message>
    <message>
        <source>Get</source>
        <translation>取得</translation>
    </message>
    <message>
        <source>The file %1 could not be created.</source>
        <translation>ファイル %1 を作成できませんでした。</translation>
    </message>
    <message>
        <source>Writing the file %1 failed.</source>
        <translation>ファイル %1 への書き込みに失敗しました。</translation>
    </message>
    <message>
        <source>Closing the file %1 failed.</source>
        <translation>ファイル %1 を閉じることができませんでした。</translation>
    </message>
    <message>
        <source>Renaming the new file to %1 failed; the old file was kept.</source>
        <translation>新しいファイルの名前を %1 に変更できませんでした。元のファイルはそのまま残っています。</translation>
    </message>
    <message>
        <source>Cannot create this file.</source>
        <translation>このファイルを作成できません。</translation>
    </message>
    <message>
        <source>Writing this file failed.</source>
        <translation>このファイルへの書き込みに失敗しました。</translation>
    </message>
    <message>
        <source>Closing this file failed.</source>
        <translation>このファイルを閉じることができませんでした。</translation>
    </message>
    <message>
        <source>Renaming the new file to this name failed; the old file was kept.</source>
        <translation>新しいファイルの名前をこの名前に変更できませんでした。元のファイルはそのまま残っています。</translation>
    </message>
    <message>
        <source>The record is full (1,000,000 points): new averages are shown but no longer stored.</source>
        <translation>記録が満杯です (1,000,000 点)。新しい平均値は表示されますが、記録されません。</translation>
    </message>
    <message>
        <source>Waiting for output %1 to answer ...</source>
        <translation>出力 %1 の応答を待っています...</translation>
    </message>
    <message>
        <source>Output %1 does not answer; the measurement goes on.</source>
        <translation>出力 %1 が応答しません。測定は続いています。</translation>
    </message>
    <message>
        <source>Writing the file %1 was cancelled; it is left as it was.</source>
        <translation>ファイル %1 の書き込みは取り消されました。ファイルは元のままです。</translation>
    </message>
    <message>
        <source>Writing this file was cancelled; it is left as it was.</source>
        <translation>このファイルの書き込みは取り消されました。ファイルは元のままです。</translation>
    </message>
    <message>
        <source>Saving %1 ...</source>
        <translation>%1 を保存しています...</translation>
    </message>
    <message>
        <source>The file %1 was written, but the system could not confirm that it is on the disk.</source>
        <translation>ファイル %1 は書き込まれましたが、ディスク上にあることをシステムが確認できませんでした。</translation>
    </message>
    <message>
        <source>This file was written, but the system could not confirm that it is on the disk.</source>
        <translation>このファイルは書き込まれましたが、ディスク上にあることをシステムが確認できませんでした。</translation>
    </message>
    <message>
        <source>Simulated bench: %1 modules and %2 board ports found (outputs %3).</source>
        <translation>シミュレーションのベンチ: モジュール %1 台とボードのポート %2 個を検出しました (出力 %3)。</translation>
    </message>
    <message>
        <source>%1 modules and %2 board ports found (outputs %3).</source>
        <translation>モジュール %1 台とボードのポート %2 個を検出しました (出力 %3)。</translation>
    </message>
    <message>
        <source>Points written to %1</source>
        <translation>測定点を %1 に書き出しました</translation>
    </message>
</context>
<context>
    <name>DetectionNotice</name>
    <message>
        <source>No module or board was found. kel-usb-diag tells what it sees and why.</source>
        <translation>モジュールもボードも見つかりませんでした。kel-usb-diag が、見えているものとその理由を示します。</translation>
    </message>
</context>
<context>
    <name>KelUsbDiag</name>
    <message>
        <source>usage: kel-usb-diag [--rules] [--group=&lt;group&gt;] [-h|--help] [-V|--version]
Explains which USB devices KelDeviceCtrl uses as photomultiplier modules and acquisition
boards, and why it cannot open a matched one. An interface is used when its VID:PID is in the
device map or when the device announces the module or board interface GUID in its Microsoft OS
descriptors. The device map comes from the first of these that is present:
  KEL_USB_MODULES, KEL_USB_BOARDS  comma-separated vvvv:pppp[:interface] items (VID and PID in
                   hex, the interface in decimal); either one set, even empty, means no file is read
  $XDG_CONFIG_HOME/KelDeviceCtrl/devices.conf (~/.config/KelDeviceCtrl/devices.conf when unset)
  KelDeviceCtrl/devices.conf in each folder of $XDG_CONFIG_DIRS (/etc/xdg when unset)
A devices.conf holds lines such as &quot;module = 1209:0d01&quot; and &quot;board = 1209:0d02:0, 1209:0d03&quot;;
# starts a comment.
  --rules          write only the udev rules for the matched devices, e.g.
                   kel-usb-diag --rules | sudo tee /etc/udev/rules.d/70-kel-usb.rules
  --group=&lt;group&gt;  the rules also open the devices to the group's members (GROUP, MODE 0660),
                   for benches used over SSH, where nobody sits at the seat; e.g. plugdev
  -h, --help       show this and exit
  -V, --version    show the version and exit
Exit status: 0 done, 1 a matched device cannot be used (with --rules: nothing matched), 2 a usage
error or libusb cannot start. See kel-usb-diag(1).
</source>
        <translation>使い方: kel-usb-diag [--rules] [--group=&lt;group&gt;] [-h|--help] [-V|--version]
KelDeviceCtrl がどの USB デバイスを光電子増倍管モジュールと収録ボードとして使うか、また一致した
デバイスを開けない理由を説明します。インターフェースは、その VID:PID がデバイスマップにあるとき、
またはデバイスが Microsoft OS 記述子でモジュールかボードのインターフェース GUID を告げているときに
使われます。デバイスマップは、次のうち最初にあるものから取られます:
  KEL_USB_MODULES, KEL_USB_BOARDS  カンマ区切りの vvvv:pppp[:interface] 項目 (VID と PID は 16 進、
                   インターフェースは 10 進)。どちらかが設定されていれば (空でも) ファイルは読みません
  $XDG_CONFIG_HOME/KelDeviceCtrl/devices.conf (未設定なら ~/.config/KelDeviceCtrl/devices.conf)
  $XDG_CONFIG_DIRS の各フォルダーの KelDeviceCtrl/devices.conf (未設定なら /etc/xdg)
devices.conf には &quot;module = 1209:0d01&quot; や &quot;board = 1209:0d02:0, 1209:0d03&quot; のような行を書きます。
# から後はコメントです。
  --rules          一致したデバイスの udev ルールだけを書き出します。例:
                   kel-usb-diag --rules | sudo tee /etc/udev/rules.d/70-kel-usb.rules
  --group=&lt;group&gt;  ルールがデバイスをそのグループのメンバーにも開きます (GROUP, MODE 0660)。
                   席に誰もいない、SSH 越しに使うベンチ向けです。例: plugdev
  -h, --help       これを表示して終了します
  -V, --version    バージョンを表示して終了します
終了ステータス: 0 完了、1 一致したデバイスが使えない (--rules では: 何も一致しない)、2 使い方の
誤り、または libusb を開始できない。kel-usb-diag(1) を参照してください。
</translation>
    </message>
</context>
<context>
    <name>RecordFile</name>
    <message>
        <source>%1
Cannot find this file.
Please verify that the correct path and file name are given.</source>
        <translation>%1
このファイルが見つかりません。
パスとファイル名が正しいかどうか確認してださい。</translation>
    </message>
    <message>
        <source>Access to %1 was denied.</source>
        <translation>%1 へのアクセスが拒否されました。</translation>
    </message>
    <message>
        <source>Cannot find this file.</source>
        <translation>このファイルが見つかりません。</translation>
    </message>
    <message>
        <source>Access to this file was denied.</source>
        <translation>このファイルへのアクセスが拒否されました。</translation>
    </message>
    <message>
        <source>Unexpected file format.</source>
        <translation>予期しないファイル形式です。</translation>
    </message>
    <message>
        <source>The file was written, but the system could not confirm that it is on the disk.</source>
        <translation>ファイルは書き込まれましたが、ディスク上にあることをシステムが確認できませんでした。</translation>
    </message>
    <message>
        <source>Failed to open document.</source>
        <translation>ドキュメントを開くことに失敗しました。</translation>
    </message>
    <message>
        <source>Failed to save document.</source>
        <translation>ドキュメントの保存に失敗しました。</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>No space left on device</source>
        <translation>デバイスに空き領域がありません</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>ディスク使用量制限を超過しました</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>許可がありません</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>許可されていない操作です</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>読み込み専用ファイルシステムです</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>入力/出力エラーです</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>そのようなファイルやディレクトリはありません</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>ディレクトリではありません</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>ディレクトリです</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>ファイル名が長すぎます</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>ファイルが大きすぎます</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>デバイスもしくはリソースが使用中です</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>テキストファイルが使用中です</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>開いているファイルが多すぎます</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>メモリを確保できません</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>シンボリックリンクの階層が多すぎます</translation>
    </message>
    <message>
        <source>No program reads from this pipe, or the device is not there</source>
        <translation>このパイプを読み取るプログラムがないか、デバイスが存在しません</translation>
    </message>
</context>
<context>
    <name>RunJournal</name>
    <message>
        <source>Restoring the measurement from the run journal ...</source>
        <translation>測定ジャーナルから測定を復元しています...</translation>
    </message>
    <message>
        <source>The disk cannot keep up with the run journal: points are missing from it (the record keeps them).</source>
        <translation>ディスクの書き込みが測定ジャーナルに追いつきません。ジャーナルに欠けている測定点があります (記録には残っています)。</translation>
    </message>
    <message>
        <source>The run journal was damaged. It is kept as
%1
and a new run journal was started.</source>
        <translation>測定ジャーナルが破損していました。次の名前で保管し、
%1
新しい測定ジャーナルを開始しました。</translation>
    </message>
    <message>
        <source>The run journal was damaged: it is kept beside the new one, named with today&apos;s date.</source>
        <translation>測定ジャーナルが破損していました。今日の日付を付けた名前で新しいジャーナルの隣に保管しました。</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>復元する</translation>
    </message>
    <message>
        <source>Do not restore</source>
        <translation>復元しない</translation>
    </message>
    <message>
        <source>The measurement could not be restored from the run journal:
%1</source>
        <translation>測定ジャーナルから測定を復元できませんでした:
%1</translation>
    </message>
    <message>
        <source>A measurement did not end (started %1, %2 points in the run journal).</source>
        <translation>終了していない測定があります (開始 %1、測定ジャーナルに %2 点)。</translation>
    </message>
    <message>
        <source>%1 of its points are not in the run journal; the record will hold no value for them.</source>
        <translation>そのうち %1 点は測定ジャーナルにありません。記録ではそれらの点に値が入りません。</translation>
    </message>
    <message>
        <source>The run journal is damaged: %1 points it wrote are gone.</source>
        <translation>測定ジャーナルが破損しています: 書き込まれた %1 点が失われています。</translation>
    </message>
    <message>
        <source>Restore its points into the record?</source>
        <translation>その測定点を記録に復元しますか？</translation>
    </message>
    <message>
        <source>%1 of the %2 points are not in the run journal: %3.</source>
        <translation>%2 点のうち %1 点は測定ジャーナルにありません: %3。</translation>
    </message>
    <message>
        <source>The record holds no value for them (NaN), and a CSV leaves them out.</source>
        <translation>記録ではそれらの点に値がなく (NaN)、CSV には書き出されません。</translation>
    </message>
    <message>
        <source>The run journal cannot be written now; the measurement goes on, and its points go to the journal once it can be written again.</source>
        <translation>測定ジャーナルに今は書き込めません。測定は続き、書き込めるようになった時点でその点をジャーナルに書き込みます。</translation>
    </message>
    <message>
        <source>The run journal is over its limits: runs the database does not hold whole yet are kept until they are delivered.</source>
        <translation>測定ジャーナルが上限を超えています: データベースにまだすべて届いていない測定は、送信が終わるまで保存されます。</translation>
    </message>
</context>
<context>
    <name>TestZorViewForm</name>
    <message>
        <source>Zor Module Test</source>
        <translation>Zor モジュール テスト</translation>
    </message>
    <message>
        <source>Detection</source>
        <translation>検出</translation>
    </message>
    <message>
        <source>Display interval(s)</source>
        <translation>表示間隔(s)</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>測定開始</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>データ保存</translation>
    </message>
    <message>
        <source>Graph</source>
        <translation>グラフ</translation>
    </message>
    <message>
        <source>Upper</source>
        <translation>上限</translation>
    </message>
    <message>
        <source>Lower</source>
        <translation>下限</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>[uA]</source>
        <translation>[μA]</translation>
    </message>
    <message>
        <source>O
u
t
p
u
t

C
u
r
r
e
n
t</source>
        <translation>出　力　電　流</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時　　間</translation>
    </message>
    <message>
        <source>[sec]</source>
        <translation>[sec]</translation>
    </message>
    <message>
        <source>LED</source>
        <translation>LED</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>出力電流</translation>
    </message>
    <message>
        <source>Control Volt</source>
        <translation>ｺﾝﾄﾛｰﾙ電圧</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>ﾚﾝｼﾞ</translation>
    </message>
    <message>
        <source>Graph selection</source>
        <translation>グラフ選択</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>電流</translation>
    </message>
    <message>
        <source>Magnification</source>
        <translation>倍率</translation>
    </message>
    <message>
        <source>Reference</source>
        <translation>リファレンス</translation>
    </message>
    <message>
        <source>Get</source>
        <translation>取得</translation>
    </message>
</context>
<context>
    <name>TickSchedule</name>
    <message>
        <source>The measurement is falling behind its 100 ms pace: the devices answer more slowly than that.</source>
        <translation>測定が 100 ms の周期に遅れています。デバイスの応答がそれより遅いためです。</translation>
    </message>
</context>
<context>
    <name>ZorCli</name>
    <message>
        <source>expected output numbers from 1 to 8 separated by commas</source>
        <translation>1 から 8 までの出力番号をコンマで区切って指定してください</translation>
    </message>
    <message>
        <source>writing the standard output failed</source>
        <translation>標準出力への書き込みに失敗しました</translation>
    </message>
    <message>
        <source>Write a record file&apos;s points as CSV, as the form&apos;s export of that run writes them.</source>
        <translation>測定記録ファイルの測定点を、その測定をフォームで保存したときと同じ CSV で書き出します。</translation>
    </message>
    <message>
        <source>The record file (*.kelzord).</source>
        <translation>測定記録ファイル (*.kelzord)。</translation>
    </message>
    <message>
        <source>The CSV file to write, or - for standard output.</source>
        <translation>書き出す CSV ファイル。- なら標準出力。</translation>
    </message>
    <message>
        <source>The outputs that were present in the run, e.g. 1,2,5 (default: all eight).</source>
        <translation>測定で使われていた出力、例えば 1,2,5 (既定: 8 つすべて)。</translation>
    </message>
    <message>
        <source>Show a record file&apos;s settings and point count.</source>
        <translation>測定記録ファイルの設定と測定点数を表示します。</translation>
    </message>
    <message>
        <source>output %1: no device found there</source>
        <translation>出力 %1: デバイスが見つかりません</translation>
    </message>
    <message>
        <source>the record is full (1,000,000 points): the run ended there</source>
        <translation>測定記録がいっぱいです (1,000,000 点): 測定はそこで終了しました</translation>
    </message>
    <message>
        <source>output %1: the device stopped answering; the run ended there (points stored: %2)</source>
        <translation>出力 %1: デバイスが応答しなくなりました。測定はそこで終了しました (保存した点数: %2)</translation>
    </message>
    <message>
        <source>output %1: the device stopped answering; the run ended there (points stored: %2, the last %3 with its failed readings)</source>
        <translation>出力 %1: デバイスが応答しなくなりました。測定はそこで終了しました (保存した点数: %2、最後の %3 点は応答のなかった読み取りを含みます)</translation>
    </message>
    <message>
        <source>Detect, apply the settings given, measure and write the points.</source>
        <translation>デバイスを検出し、指定された設定を適用して測定し、測定点を書き出します。</translation>
    </message>
    <message>
        <source>Display interval in seconds: one point per interval (0.1 to 999, default 1.0).</source>
        <translation>表示間隔 (秒): 1 間隔ごとに 1 点 (0.1～999、既定 1.0)。</translation>
    </message>
    <message>
        <source>Control voltage of module output CH (1 to 4), 0.5 to 1.0 V.</source>
        <translation>モジュールの出力 CH (1～4) の制御電圧、0.5～1.0 V。</translation>
    </message>
    <message>
        <source>Gain range of board output CH (5 to 8): x1, x10, x100, x1000 or x10000.</source>
        <translation>ボードの出力 CH (5～8) のレンジ: x1、x10、x100、x1000、x10000。</translation>
    </message>
    <message>
        <source>Switch the LED of output CH (1 to 8) on or off.</source>
        <translation>出力 CH (1～8) の LED を点灯 (on) または消灯 (off) します。</translation>
    </message>
    <message>
        <source>Where the points go: a .csv file (the form&apos;s export), a .kelzord record file, or - to stream one line per point to standard output. May be given more than once.</source>
        <translation>測定点の書き出し先: .csv ファイル (フォームのデータ保存と同じ)、.kelzord 測定記録ファイル、または - (1 点ごとに 1 行を標準出力へ)。複数回指定できます。</translation>
    </message>
    <message>
        <source>expected CH=V with CH an output from 1 to 4 (a module)</source>
        <translation>CH=V の形で、CH は 1～4 の出力 (モジュール) を指定してください</translation>
    </message>
    <message>
        <source>expected CH=x1, x10, x100, x1000 or x10000 with CH an output from 5 to 8 (a board port)</source>
        <translation>CH=x1、x10、x100、x1000、x10000 の形で、CH は 5～8 の出力 (ボードのポート) を指定してください</translation>
    </message>
    <message>
        <source>expected CH=on or CH=off with CH an output from 1 to 8</source>
        <translation>CH=on または CH=off の形で、CH は 1～8 の出力を指定してください</translation>
    </message>
    <message>
        <source>the folder is not writable</source>
        <translation>フォルダーに書き込めません</translation>
    </message>
    <message>
        <source>no such folder</source>
        <translation>フォルダーがありません</translation>
    </message>
    <message>
        <source>-o FILE is needed: a .csv or .kelzord file, or - for standard output</source>
        <translation>-o FILE が必要です: .csv か .kelzord のファイル、または標準出力なら -</translation>
    </message>
    <message>
        <source>standard output can be named only once</source>
        <translation>標準出力は 1 回しか指定できません</translation>
    </message>
    <message>
        <source>--json applies to the points streamed to standard output (-o -)</source>
        <translation>--json は標準出力に出す測定点 (-o -) にだけ使えます</translation>
    </message>
    <message>
        <source>List every module and board port found, with what the devices say about themselves.</source>
        <translation>見つかったすべてのモジュールとボードのポートを、デバイスが返す情報とともに一覧表示します。</translation>
    </message>
    <message>
        <source>Measurements and record files of the Zor bench monitor, without a window.</source>
        <translation>Zor ベンチモニターの測定と測定記録ファイルを、ウィンドウなしで扱います。</translation>
    </message>
    <message>
        <source>Run zor-cli --help for the commands and their options.</source>
        <translation>コマンドとオプションは zor-cli --help で表示されます。</translation>
    </message>
    <message>
        <source>List the runs the run journal keeps: start, interval, points, how each ended.</source>
        <translation>実行ジャーナルが保持する測定を一覧表示します: 開始、間隔、点数、終わり方。</translation>
    </message>
    <message>
        <source>run %1: the journal holds no such run</source>
        <translation>測定 %1: ジャーナルにそのような測定はありません</translation>
    </message>
    <message>
        <source>Write one journaled run as a record file (.kelzord) or as the form&apos;s CSV (.csv).</source>
        <translation>ジャーナルの測定を 1 つ、測定記録ファイル (.kelzord) またはフォームの CSV (.csv) として書き出します。</translation>
    </message>
    <message>
        <source>The run&apos;s number, as zor-cli runs lists it.</source>
        <translation>zor-cli runs が表示する測定番号。</translation>
    </message>
    <message>
        <source>the disk cannot keep up with the run journal %1: points are missing from it (the files written keep them)</source>
        <translation>ディスクの書き込みが測定ジャーナル %1 に追いつきません。ジャーナルに欠けている測定点があります (書き出したファイルには残っています)</translation>
    </message>
    <message>
        <source>Keep this run out of the run journal (zor-cli runs, zor-cli recover).</source>
        <translation>この測定を測定ジャーナル (zor-cli runs、zor-cli recover) に記録しません。</translation>
    </message>
    <message>
        <source>Write one JSON document: the settings, the point count and per output whether it holds data, its control voltage, first and last time, least and greatest value.</source>
        <translation>JSON 文書を 1 つ書きます: 設定、点数、出力ごとのデータの有無、制御電圧、最初と最後の時刻、最小値と最大値。</translation>
    </message>
    <message>
        <source>End the run after this time: 500ms, 1.5s, 90s, 10m, 2h, 1m30s.</source>
        <translation>この時間で測定を終えます: 500ms、1.5s、90s、10m、2h、1m30s。</translation>
    </message>
    <message>
        <source>Stream JSON Lines: one JSON object per point, one per line, instead of a CSV line.</source>
        <translation>CSV の行の代わりに JSON Lines を流します: 1 点につき 1 行に 1 つの JSON オブジェクト。</translation>
    </message>
    <message>
        <source>Begin the CSV with a line naming each column, e.g. time 1 [s],output 1 [µA] (UTF-8). Without it the bytes are the form&apos;s export.</source>
        <translation>CSV の先頭に各列の名前の行を書きます。例: time 1 [s],output 1 [µA] (UTF-8)。指定しなければフォームのエクスポートと同じバイト列です。</translation>
    </message>
    <message>
        <source>End the CSV lines with LF instead of the form&apos;s CR LF.</source>
        <translation>CSV の行末をフォームの CR LF ではなく LF にします。</translation>
    </message>
    <message>
        <source>The format of every -o FILE whatever its name: csv or kelzord (default: from the name&apos;s ending).</source>
        <translation>名前にかかわらずすべての -o FILE の形式: csv または kelzord (既定: 名前の拡張子から)。</translation>
    </message>
    <message>
        <source>expected csv or kelzord</source>
        <translation>csv または kelzord を指定してください</translation>
    </message>
    <message>
        <source>standard output takes CSV; name a file for a record (e.g. -o /dev/stdout)</source>
        <translation>標準出力は CSV を受け取ります。測定記録にはファイル名を指定してください (例: -o /dev/stdout)</translation>
    </message>
    <message>
        <source>the file name must end in .csv or .kelzord, or --format must say which</source>
        <translation>ファイル名は .csv か .kelzord で終わるか、--format で形式を指定してください</translation>
    </message>
    <message>
        <source>expected a time such as 500ms, 1.5s, 90s, 10m, 2h or 1m30s</source>
        <translation>500ms、1.5s、90s、10m、2h、1m30s のような時間を指定してください</translation>
    </message>
    <message>
        <source>The file to write: .kelzord or .csv, or - to write the CSV to standard output.</source>
        <translation>書き込むファイル: .kelzord か .csv、または - で CSV を標準出力に書きます。</translation>
    </message>
    <message>
        <source>Write JSON Lines: one JSON object per run, one per line.</source>
        <translation>JSON Lines を書きます: 測定ごとに 1 行に 1 つの JSON オブジェクト。</translation>
    </message>
    <message>
        <source>Write JSON Lines: one JSON object per device, one per line.</source>
        <translation>JSON Lines を書きます: デバイスごとに 1 行に 1 つの JSON オブジェクト。</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>不明なコマンド &apos;%1&apos;</translation>
    </message>
    <message>
        <source>the run journal %1 is damaged; what can still be read of it is shown</source>
        <translation>測定ジャーナル %1 は破損しています。読み取れる部分を表示します</translation>
    </message>
    <message>
        <source>%1: there is no run journal yet</source>
        <translation>%1: 測定ジャーナルはまだありません</translation>
    </message>
    <message>
        <source>the run journal %1 was damaged: it is kept as %2, and a new one was started</source>
        <translation>測定ジャーナル %1 は破損していました。%2 として保管し、新しいジャーナルを開始しました</translation>
    </message>
    <message>
        <source>the export was stopped</source>
        <translation>エクスポートは中止されました</translation>
    </message>
    <message>
        <source>the recovery was stopped</source>
        <translation>復元は中止されました</translation>
    </message>
    <message>
        <source>%1 of %2 points written (%3 %)</source>
        <translation>%2 点中 %1 点を書き込みました (%3 %)</translation>
    </message>
    <message>
        <source>%1 of about %2 points read (%3 %)</source>
        <translation>約 %2 点中 %1 点を読み込みました (%3 %)</translation>
    </message>
    <message>
        <source>the run journal %1 cannot be written now; the measurement goes on, and its points go to the journal once it can be written again</source>
        <translation>測定ジャーナル %1 に今は書き込めません。測定は続き、書き込めるようになった時点でその点をジャーナルに書き込みます</translation>
    </message>
    <message>
        <source>the record file holds NaN for them</source>
        <translation>測定記録ファイルではそれらの点は NaN です</translation>
    </message>
    <message>
        <source>the CSV leaves them out</source>
        <translation>CSV には書き出しません</translation>
    </message>
    <message>
        <source>run %1: %2 of its %3 points are not in the run journal (points %4); %5</source>
        <translation>測定 %1: %3 点のうち %2 点が測定ジャーナルにありません (点 %4)。%5</translation>
    </message>
    <message>
        <source>run %1: the run journal is damaged: %2 points it wrote are gone</source>
        <translation>測定 %1: 測定ジャーナルが破損しています: 書き込まれた %2 点が失われています</translation>
    </message>
    <message>
        <source>%1: the run journal is damaged: %2 points its runs wrote are gone</source>
        <translation>%1: 測定ジャーナルが破損しています: 測定が書き込んだ %2 点が失われています</translation>
    </message>
    <message>
        <source>A logarithmic value axis.</source>
        <translation>値の軸を対数にします。</translation>
    </message>
    <message>
        <source>A run of the run journal instead of a file (see zor-cli runs).</source>
        <translation>ファイルの代わりに測定ジャーナルの測定 (zor-cli runs を参照)。</translation>
    </message>
    <message>
        <source>Draw a record file or a journal run as the review window draws it, as PNG or SVG.</source>
        <translation>測定記録ファイルまたはジャーナルの測定を、レビューウィンドウと同じ図として PNG または SVG に描きます。</translation>
    </message>
    <message>
        <source>The outputs to draw, e.g. 1,5 (default: all measured).</source>
        <translation>描く出力、例えば 1,5 (既定: 測定したすべて)。</translation>
    </message>
    <message>
        <source>The picture to write: a name ending in .png or .svg.</source>
        <translation>書き出す図: .png または .svg で終わる名前。</translation>
    </message>
    <message>
        <source>The picture's size in pixels (default: 1200x600).</source>
        <translation>図の大きさ (ピクセル、既定: 1200x600)。</translation>
    </message>
    <message>
        <source>The time at the picture's left edge: seconds, m:ss or h:mm:ss (default: the first point).</source>
        <translation>図の左端の時刻: 秒、m:ss または h:mm:ss (既定: 最初の点)。</translation>
    </message>
    <message>
        <source>The time at the picture's right edge (default: the last point).</source>
        <translation>図の右端の時刻 (既定: 最後の点)。</translation>
    </message>
    <message>
        <source>expected WIDTHxHEIGHT in pixels, from 100x80 to 16384x16384</source>
        <translation>幅x高さ (ピクセル、100x80 から 16384x16384) を指定してください</translation>
    </message>
    <message>
        <source>expected a file name ending in .png or .svg</source>
        <translation>.png または .svg で終わるファイル名を指定してください</translation>
    </message>
    <message>
        <source>expected a time as seconds, m:ss or h:mm:ss</source>
        <translation>時刻を秒、m:ss または h:mm:ss で指定してください</translation>
    </message>
    <message>
        <source>name either a record file or a run (--run ID)</source>
        <translation>測定記録ファイルか測定 (--run ID) のどちらか一方を指定してください</translation>
    </message>
    <message>
        <source>Use the simulated bench: the built-in one (--simulate alone), or the one the bench file describes (--simulate=BENCH).</source>
        <translation>シミュレーションのベンチを使います: 組み込みのベンチ (--simulate だけ)、またはベンチファイルが記述するベンチ (--simulate=BENCH)。</translation>
    </message>
    <message>
        <source>End the run after this many points (1 to 1000000).</source>
        <translation>この点数で測定を終了します (1～1000000)。</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>使い方</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>SUBCOMMAND</source>
        <translation>コマンド</translation>
    </message>
    <message>
        <source>Positionals</source>
        <translation>引数</translation>
    </message>
    <message>
        <source>REQUIRED</source>
        <translation>必須</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>オプション</translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation>このヘルプを表示して終了します</translation>
    </message>
    <message>
        <source>Display program version information and exit</source>
        <translation>バージョン情報を表示して終了します</translation>
    </message>
    <message>
        <source>the run journal %1 is over its limits (Journal/MaxRuns, Journal/MaxMegabytes): runs the database does not hold whole yet are kept until they are delivered (zor-cli sync)</source>
        <translation>測定ジャーナル %1 が上限 (Journal/MaxRuns, Journal/MaxMegabytes) を超えています: データベースにまだすべて届いていない測定は、送信が終わるまで保存されます (zor-cli sync)</translation>
    </message>
    <message>
        <source>delivery to the database is behind: %1; trying again in %2 s (the run journal keeps every point meanwhile)</source>
        <translation>データベースへの送信が遅れています: %1。%2 秒後に再試行します (その間もすべての測定点は測定ジャーナルに保存されます)</translation>
    </message>
    <message>
        <source>delivery to the database caught up</source>
        <translation>データベースへの送信が追いつきました</translation>
    </message>
    <message>
        <source>the profile&apos;s database (Delivery/Database) is not used: %1</source>
        <translation>プロファイルのデータベース (Delivery/Database) は使いません: %1</translation>
    </message>
    <message>
        <source>delivery to the database is off: the bench&apos;s id cannot be kept: %1</source>
        <translation>データベースへの送信は行いません: 測定台の ID を保存できません: %1</translation>
    </message>
    <message>
        <source>the run is not yet in the database: it waits in the run journal for the next delivery (zor-cli sync, or the next run)</source>
        <translation>測定はまだデータベースに届いていません: 次の送信 (zor-cli sync または次の測定) まで測定ジャーナルで待ちます</translation>
    </message>
    <message>
        <source>the database holds the run whole (%1 points, %2)</source>
        <translation>データベースに測定がすべて届いています (%1 点, %2)</translation>
    </message>
    <message>
        <source>the database holds %1 points; the run goes on</source>
        <translation>データベースに %1 点が届いています。測定は続いています</translation>
    </message>
    <message>
        <source>run %1: %2 points delivered; %3</source>
        <translation>測定 %1: %2 点を送信しました。%3</translation>
    </message>
    <message>
        <source>--database: the connection string is not understood (%1)</source>
        <translation>--database: 接続文字列を解釈できません (%1)</translation>
    </message>
    <message>
        <source>--remember: not kept in the profile: %1</source>
        <translation>--remember: プロファイルに保存しませんでした: %1</translation>
    </message>
    <message>
        <source>a password on the command line can be seen by other users of this machine; ~/.pgpass (mode 0600) or PGPASSWORD keep it better</source>
        <translation>コマンドラインのパスワードはこのマシンの他の利用者から見えます。~/.pgpass (モード 0600) または PGPASSWORD を使ってください</translation>
    </message>
    <message>
        <source>no database: give --database CONNINFO, or set Delivery/Database in the profile</source>
        <translation>データベースがありません: --database CONNINFO を指定するか、プロファイルに Delivery/Database を設定してください</translation>
    </message>
    <message>
        <source>nothing to deliver: there is no run journal yet</source>
        <translation>送信するものはありません: 測定ジャーナルはまだありません</translation>
    </message>
    <message>
        <source>delivery to %1 failed: %2; %3 runs wait for delivery, kept in the run journal</source>
        <translation>%1 への送信に失敗しました: %2。%3 件の測定が送信を待っており、測定ジャーナルに保存されています</translation>
    </message>
    <message>
        <source>every run is in the database already (%1)</source>
        <translation>すべての測定はすでにデータベースにあります (%1)</translation>
    </message>
    <message>
        <source>delivered %1 runs, %2 points, to %3</source>
        <translation>%1 件の測定、%2 点を %3 に送信しました</translation>
    </message>
    <message>
        <source>Deliver every run the central PostgreSQL database does not hold whole yet.</source>
        <translation>中央の PostgreSQL データベースにまだすべて届いていない測定をすべて送信します。</translation>
    </message>
    <message>
        <source>libpq connection string (host=... dbname=... user=...; no password: libpq reads ~/.pgpass or PGPASSWORD). Default: Delivery/Database in the profile.</source>
        <translation>libpq の接続文字列 (host=... dbname=... user=...。パスワードは含めません: libpq が ~/.pgpass または PGPASSWORD から読みます)。既定: プロファイルの Delivery/Database。</translation>
    </message>
    <message>
        <source>Keep --database in the profile, for background delivery by Zor and measure.</source>
        <translation>--database をプロファイルに保存し、Zor と measure がバックグラウンドで送信するようにします。</translation>
    </message>
</context>
<context>
    <name>WorkProgress</name>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
</context>
<context>
    <name>ReviewPainter</name>
    <message>
        <source>Output %1</source>
        <translation>出力 %1</translation>
    </message>
    <message>
        <source>µA</source>
        <translation>µA</translation>
    </message>
    <message>
        <source>The picture could not be made at this size.</source>
        <translation>この大きさの図は作れません。</translation>
    </message>
    <message>
        <source>The picture could not be written.</source>
        <translation>図を書き込めませんでした。</translation>
    </message>
</context>
<context>
    <name>ReviewSources</name>
    <message>
        <source>Live record</source>
        <translation>測定中の記録</translation>
    </message>
    <message>
        <source>Run %1</source>
        <translation>測定 %1</translation>
    </message>
    <message>
        <source>Run %1 cannot be read: %2</source>
        <translation>測定 %1 を読めません: %2</translation>
    </message>
    <message>
        <source>The run journal cannot be read: %1</source>
        <translation>測定ジャーナルを読めません: %1</translation>
    </message>
    <message>
        <source>The run journal holds no run %1.</source>
        <translation>測定ジャーナルに測定 %1 はありません。</translation>
    </message>
    <message>
        <source>There is no run journal yet.</source>
        <translation>測定ジャーナルはまだありません。</translation>
    </message>
    <message>
        <source>There is not enough memory for a record.</source>
        <translation>測定記録のためのメモリが足りません。</translation>
    </message>
</context>
<context>
    <name>zor::review::ReviewPlot</name>
    <message>
        <source>Open a record file (Ctrl+O) or a journal run (Ctrl+R), or drop a record file here.</source>
        <translation>測定記録ファイル (Ctrl+O) かジャーナルの測定 (Ctrl+R) を開くか、ここに測定記録ファイルをドロップしてください。</translation>
    </message>
</context>
<context>
    <name>zor::review::ReviewWindow</name>
    <message>
        <source>%1 (point %2)</source>
        <translation>%1 (点 %2)</translation>
    </message>
    <message>
        <source>%1 - Zor Review</source>
        <translation>%1 - Zor レビュー</translation>
    </message>
    <message>
        <source>A %1   B %2   Δt %3 s</source>
        <translation>A %1   B %2   Δt %3 秒</translation>
    </message>
    <message>
        <source>A [µA]</source>
        <translation>A [µA]</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
    <message>
        <source>Autoscale Values(&amp;A)</source>
        <translation>値の自動スケール(&amp;A)</translation>
    </message>
    <message>
        <source>B - A [µA]</source>
        <translation>B - A [µA]</translation>
    </message>
    <message>
        <source>B [µA]</source>
        <translation>B [µA]</translation>
    </message>
    <message>
        <source>CSV with a Header Line(&amp;H)</source>
        <translation>CSV に見出し行を付ける(&amp;H)</translation>
    </message>
    <message>
        <source>Charge [µC]</source>
        <translation>電荷 [µC]</translation>
    </message>
    <message>
        <source>Clear Cursors(&amp;C)</source>
        <translation>カーソルを消す(&amp;C)</translation>
    </message>
    <message>
        <source>Close(&amp;X)</source>
        <translation>閉じる(&amp;X)</translation>
    </message>
    <message>
        <source>Cursors(&amp;C)</source>
        <translation>カーソル(&amp;C)</translation>
    </message>
    <message>
        <source>Export Points from A to B as CSV(&amp;C)...</source>
        <translation>A から B までの点を CSV に書き出す(&amp;C)...</translation>
    </message>
    <message>
        <source>Export View as PNG(&amp;P)...</source>
        <translation>表示を PNG に書き出す(&amp;P)...</translation>
    </message>
    <message>
        <source>Export View as SVG(&amp;S)...</source>
        <translation>表示を SVG に書き出す(&amp;S)...</translation>
    </message>
    <message>
        <source>File(&amp;F)</source>
        <translation>ファイル(&amp;F)</translation>
    </message>
    <message>
        <source>Fit All(&amp;F)</source>
        <translation>全体を表示(&amp;F)</translation>
    </message>
    <message>
        <source>Fixed Values(&amp;X)...</source>
        <translation>値の範囲を固定(&amp;X)...</translation>
    </message>
    <message>
        <source>Lay a Journal Run Over(&amp;U)...</source>
        <translation>ジャーナルの測定を重ねる(&amp;U)...</translation>
    </message>
    <message>
        <source>Lay a Record File Over(&amp;V)...</source>
        <translation>測定記録ファイルを重ねる(&amp;V)...</translation>
    </message>
    <message>
        <source>Logarithmic Value Axis(&amp;Y)</source>
        <translation>値の軸を対数にする(&amp;Y)</translation>
    </message>
    <message>
        <source>Max [µA]</source>
        <translation>最大 [µA]</translation>
    </message>
    <message>
        <source>Mean [µA]</source>
        <translation>平均 [µA]</translation>
    </message>
    <message>
        <source>Min [µA]</source>
        <translation>最小 [µA]</translation>
    </message>
    <message>
        <source>Move the Last Cursor 10 Points Left</source>
        <translation>最後のカーソルを 10 点左へ</translation>
    </message>
    <message>
        <source>Move the Last Cursor 10 Points Right</source>
        <translation>最後のカーソルを 10 点右へ</translation>
    </message>
    <message>
        <source>Move the Last Cursor Left(&amp;E)</source>
        <translation>最後のカーソルを左へ(&amp;E)</translation>
    </message>
    <message>
        <source>Move the Last Cursor Right(&amp;I)</source>
        <translation>最後のカーソルを右へ(&amp;I)</translation>
    </message>
    <message>
        <source>Open Journal Run(&amp;R)...</source>
        <translation>ジャーナルの測定を開く(&amp;R)...</translation>
    </message>
    <message>
        <source>Open Record File(&amp;O)...</source>
        <translation>測定記録ファイルを開く(&amp;O)...</translation>
    </message>
    <message>
        <source>Open a record first; the second record is laid over it.</source>
        <translation>先に測定記録を開いてください。2 つ目の記録はその上に重ねます。</translation>
    </message>
    <message>
        <source>Opening %1</source>
        <translation>%1 を開いています</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>出力</translation>
    </message>
    <message>
        <source>Output %1</source>
        <translation>出力 %1</translation>
    </message>
    <message>
        <source>PNG pictures (*.png)</source>
        <translation>PNG 画像 (*.png)</translation>
    </message>
    <message>
        <source>Pan Left(&amp;L)</source>
        <translation>左へ移動(&amp;L)</translation>
    </message>
    <message>
        <source>Pan Right(&amp;R)</source>
        <translation>右へ移動(&amp;R)</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>点数</translation>
    </message>
    <message>
        <source>Reading run %1</source>
        <translation>測定 %1 を読んでいます</translation>
    </message>
    <message>
        <source>Remove the Second Record(&amp;M)</source>
        <translation>2 つ目の記録を外す(&amp;M)</translation>
    </message>
    <message>
        <source>Review the Live Record(&amp;L)</source>
        <translation>測定中の記録を見る(&amp;L)</translation>
    </message>
    <message>
        <source>Run number (as zor-cli runs lists them):</source>
        <translation>測定番号 (zor-cli runs の一覧の番号):</translation>
    </message>
    <message>
        <source>SVG pictures (*.svg)</source>
        <translation>SVG 画像 (*.svg)</translation>
    </message>
    <message>
        <source>Set A at the Pointer(&amp;A)</source>
        <translation>ポインタの位置に A を置く(&amp;A)</translation>
    </message>
    <message>
        <source>Set B at the Pointer(&amp;B)</source>
        <translation>ポインタの位置に B を置く(&amp;B)</translation>
    </message>
    <message>
        <source>Set cursor A and B with the keys A and B at the pointer.</source>
        <translation>ポインタの位置で A キーと B キーを押すと、カーソル A と B が置かれます。</translation>
    </message>
    <message>
        <source>Set cursors A and B first.</source>
        <translation>先にカーソル A と B を置いてください。</translation>
    </message>
    <message>
        <source>Show Span(&amp;G)...</source>
        <translation>範囲を指定して表示(&amp;G)...</translation>
    </message>
    <message>
        <source>Show or Hide Output %1</source>
        <translation>出力 %1 の表示/非表示</translation>
    </message>
    <message>
        <source>Span to show, from and to (seconds, m:ss or h:mm:ss), e.g. 0:10 0:20:</source>
        <translation>表示する範囲の始めと終わり (秒、m:ss または h:mm:ss)、例 0:10 0:20:</translation>
    </message>
    <message>
        <source>Std dev [µA]</source>
        <translation>標準偏差 [µA]</translation>
    </message>
    <message>
        <source>There is no record to export.</source>
        <translation>書き出す記録がありません。</translation>
    </message>
    <message>
        <source>Time Offset of the Second Record(&amp;T)...</source>
        <translation>2 つ目の記録の時間のずれ(&amp;T)...</translation>
    </message>
    <message>
        <source>Time offset of the second record, seconds:</source>
        <translation>2 つ目の記録の時間のずれ (秒):</translation>
    </message>
    <message>
        <source>Values at the bottom and the top of the plot, µA:</source>
        <translation>グラフの下端と上端の値 (µA):</translation>
    </message>
    <message>
        <source>View(&amp;V)</source>
        <translation>表示(&amp;V)</translation>
    </message>
    <message>
        <source>Write two positive values, the lower first.</source>
        <translation>正の値を 2 つ、小さい方から書いてください。</translation>
    </message>
    <message>
        <source>Write two times, such as 0:10 0:20.</source>
        <translation>0:10 0:20 のように時刻を 2 つ書いてください。</translation>
    </message>
    <message>
        <source>Write two values, the lower first.</source>
        <translation>値を 2 つ、小さい方から書いてください。</translation>
    </message>
    <message>
        <source>Zoom In(&amp;I)</source>
        <translation>拡大(&amp;I)</translation>
    </message>
    <message>
        <source>Zoom Out(&amp;O)</source>
        <translation>縮小(&amp;O)</translation>
    </message>
    <message>
        <source>Zor Files (*.kelzord)</source>
        <translation>Zor Files (*.kelzord)</translation>
    </message>
    <message>
        <source>Zor Review</source>
        <translation>Zor レビュー</translation>
    </message>
</context>
<context>
    <name>Delivery</name>
    <message>
        <source>Delivery to the database is off: %1.</source>
        <translation>データベースへの送信は行いません: %1。</translation>
    </message>
    <message>
        <source>Delivery to the database is off: the bench&apos;s id cannot be kept (%1).</source>
        <translation>データベースへの送信は行いません: 測定台の ID を保存できません (%1)。</translation>
    </message>
    <message>
        <source>Delivery to the database is behind: %1; trying again in %2 s. The run journal keeps every point meanwhile.</source>
        <translation>データベースへの送信が遅れています: %1。%2 秒後に再試行します。その間もすべての測定点は測定ジャーナルに保存されます。</translation>
    </message>
    <message>
        <source>Delivery to the database caught up.</source>
        <translation>データベースへの送信が追いつきました。</translation>
    </message>
    <message>
        <source>the database&apos;s connection string is not understood</source>
        <translation>データベースの接続文字列を解釈できません</translation>
    </message>
    <message>
        <source>the database server cannot be reached</source>
        <translation>データベースサーバーに接続できません</translation>
    </message>
    <message>
        <source>the database server refused the login</source>
        <translation>データベースサーバーがログインを拒否しました</translation>
    </message>
    <message>
        <source>the database user lacks the rights to create or write the tables</source>
        <translation>データベースのユーザーにテーブルを作成または書き込む権限がありません</translation>
    </message>
    <message>
        <source>the database server&apos;s disk is full</source>
        <translation>データベースサーバーのディスクがいっぱいです</translation>
    </message>
    <message>
        <source>the connection to the database server was lost</source>
        <translation>データベースサーバーとの接続が切れました</translation>
    </message>
    <message>
        <source>the database was set up by a newer version of the program</source>
        <translation>データベースはこのプログラムの新しいバージョンで作成されています</translation>
    </message>
    <message>
        <source>the run journal cannot be read or marked</source>
        <translation>測定ジャーナルを読み取れないか、記録できません</translation>
    </message>
    <message>
        <source>the database server refused the delivery</source>
        <translation>データベースサーバーが送信を拒否しました</translation>
    </message>
    <message>
        <source>the database client library (libpq) cannot be loaded</source>
        <translation>データベースのクライアントライブラリ (libpq) を読み込めません</translation>
    </message>
</context>
</TS>
