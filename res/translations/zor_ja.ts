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
</context>
<context>
    <name>CTestZorApp</name>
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
        <source>The record is full (1,000,000 points): new averages are shown but no longer stored.</source>
        <translation>記録が満杯です (1,000,000 点)。新しい平均値は表示されますが、記録されません。</translation>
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
        <source>Unexpected file format.</source>
        <translation>予期しないファイル形式です。</translation>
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
</context>
<context>
    <name>RunJournal</name>
    <message>
        <source>The run journal cannot be written; the measurement goes on without it.</source>
        <translation>測定ジャーナルに書き込めません。測定はジャーナルなしで続きます。</translation>
    </message>
    <message>
        <source>The disk cannot keep up with the run journal: points are missing from it (the record keeps them).</source>
        <translation>ディスクの書き込みが測定ジャーナルに追いつきません。ジャーナルに欠けている測定点があります (記録には残っています)。</translation>
    </message>
    <message>
        <source>The last measurement did not end (started %1 UTC, %2 points in the run journal).
Restore its points into the record?</source>
        <translation>前回の測定は終了していません (開始 %1 UTC、測定ジャーナルに %2 点)。
その測定点を記録に復元しますか？</translation>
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
</TS>
