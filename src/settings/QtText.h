#pragma once
// The one conversion between the core's texts and Qt's strings, for every layer that reaches Qt
// (the windows, the printouts and drawings, the link, the records and the command-line tool).
//
// The core keeps every text (test and state descriptions, relay names, channel, input and output
// labels, units, the values typed into the editor) as the bytes of the file it came from; tests
// written on other systems hold bytes 0x80-0xFF in the Windows code page of the machine that wrote
// them. Each byte is shown as the Latin-1 character of the same number, so every byte comes back
// unchanged when the text is saved, and a text nobody edited is never rewritten. A character the
// user types that has no byte of its own is stored as "?".
//
// File names are not texts of a file but names in the file system: they go through the file
// system's own encoding (PathToQt, PathFromQt), as do messages that name a file and device names.
// What a terminal gives or shows (command-line arguments, lines printed by the command-line tool)
// is in the terminal's encoding (ConsoleToQt, ConsoleFromQt).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

namespace kov {

inline QString ToQt(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string FromQt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString PathToQt(const std::string& path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

inline std::string PathFromQt(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QString ConsoleToQt(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ConsoleFromQt(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace kov
