#pragma once

// PDF files the server produces (payment receipts, reports), kept in the user's Documents folder
// and opened with the desktop's PDF program.

#include <QByteArray>
#include <QString>

#include <functional>

class RpcConnection;
class TServerMethods1Client;

// The path of `ad` + ".pdf" in the user's Documents folder (created when missing), or in the home
// folder when the system names no Documents folder. `ad` is built by the caller from numbers only,
// never from server text, so it names a file in that folder and nothing else.
QString pdfDosyaYolu(const QString &ad);

// Fetches one PDF and opens it, on the UI thread:
// 1. an older file at `yol` is deleted (a failure is not reported: see 4);
// 2. the connection is opened with one plain attempt; a failure to connect reaches the caller;
// 3. `cagri` returns the stream and sets its announced size; the bytes are saved only when the
//    size is not 0 and equals their length; a failing call or a file that cannot be written is
//    silent; the connection is closed on every path;
// 4. the file is opened only when this download wrote it, so an older file that could not be
//    replaced is never shown as if it were new.
// True when the file was written.
bool pdfIndirVeAc(RpcConnection &baglanti, const QString &yol,
    const std::function<QByteArray(TServerMethods1Client &, qint64 &boy)> &cagri);
