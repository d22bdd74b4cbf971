/*
 * Turns a ReportDocument into PDF bytes and then into a file. PdfBytes paints the document on a
 * QPdfWriter in memory. The writer gets the title, the creator and an XMP packet built from
 * PdfMetadata. The finished bytes then go to AddDocumentInformation, which appends an incremental
 * update carrying author, subject and keywords. WritePdf writes only what PdfBytes returns and
 * treats an empty result as a drawing failure; ReportPageLayout and ReportMetadata supply the page
 * and the metadata that callers pass in.
 */
#include "print/PdfExport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>

#include "settings/KeptSaveFile.h"
#include "print/ReportContent.h"
#include "print/ReportDocument.h"

#ifndef KOV_VERSION_TEXT
// A build can define KOV_VERSION_TEXT itself; otherwise this default is pasted into the creator
// string of ReportMetadata.
#define KOV_VERSION_TEXT "1.0.0"
#endif

namespace kov::print {

namespace {

// A PDF text string in UTF-16BE with its byte order mark, as hexadecimal: any character is safe.
QByteArray PdfText(const QString& text)
{
    // Each UTF-16 code unit becomes exactly four hex digits: OR-ing in 0x10000 forces a fifth
    // digit that right(4) drops, so 'A' (0x41) gives "10041" and then "0041". A character outside
    // the basic plane arrives as two surrogate units and is written as two groups, as UTF-16BE
    // needs.
    QByteArray bytes("<FEFF");
    for (QChar c : text)
        bytes += QByteArray::number(c.unicode() | 0x10000, 16).right(4).toUpper();
    return bytes + '>';
}

// Values land in element content, where escaping <, > and & keeps a file name such as "a&b.rta"
// from breaking the XML.
QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

QByteArray XmpMetadata(const PdfMetadata& metadata)
{
    // The subject (%3) fills three places, description, source and keywords, matching the /Subject
    // and /Keywords written later in the information dictionary.
    const QString xmp = QStringLiteral(
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'\n"
        " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
        "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%3</rdf:li></rdf:Alt></dc:description>\n"
        "<dc:source>%3</dc:source>\n"
        "<dc:format>application/pdf</dc:format>\n"
        "<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
        "<pdf:Keywords>%3</pdf:Keywords>\n"
        "</rdf:Description>\n"
        "</rdf:RDF>\n"
        "</x:xmpmeta>\n"
        "<?xpacket end='w'?>\n")
                            .arg(XmlEscaped(metadata.title), XmlEscaped(metadata.author),
                                 XmlEscaped(metadata.subject), XmlEscaped(metadata.creator));
    return xmp.toUtf8();
}

}  // namespace

QPageLayout ReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0.5, 0.5, 0.5, 0.5),
                       QPageLayout::Inch);
}

PdfMetadata ReportMetadata(const QString& title, const QString& testPath)
{
    PdfMetadata metadata;
    metadata.title = title;
    metadata.subject = FileNamePart(testPath);
    // The author is the program's fixed name; the creator is the same name with the version text
    // after it.
    metadata.author = QStringLiteral("KOV-8130");
    metadata.creator = QStringLiteral("KOV-8130 " KOV_VERSION_TEXT);
    return metadata;
}

QByteArray AddDocumentInformation(const QByteArray& pdf, const PdfMetadata& metadata)
{
    // The last cross-reference section and trailer: where the update points back to.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    // The trailer must come before the last startxref. If it does not, the end of the file is not
    // in the expected shape and the PDF is returned untouched, as it is after every other failed
    // check below.
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (startxref < 0 || trailerAt < 0 || trailerAt > startxref)
        return pdf;
    const QByteArray trailer = pdf.mid(trailerAt, startxref - trailerAt);
    // 9 is the length of "startxref". The first line after it is the byte offset of the previous
    // cross-reference section, which the new trailer's /Prev must name.
    const QByteArray tail = pdf.mid(startxref + 9).trimmed();
    bool ok = false;
    const qlonglong previous = tail.left(tail.indexOf('\n') < 0 ? tail.size() : tail.indexOf('\n')).trimmed().toLongLong(&ok);
    if (!ok)
        return pdf;
    const QString trailerText = QString::fromLatin1(trailer);
    // /Size and /Root are copied into the new trailer unchanged, because the update redefines an
    // existing object number rather than adding one.
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailerText);
    const QRegularExpressionMatch root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailerText);
    const QRegularExpressionMatch info = QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+(\\d+)\\s+R")).match(trailerText);
    if (!size.hasMatch() || !root.hasMatch() || !info.hasMatch())
        return pdf;
    const QByteArray infoNumber = info.captured(1).toLatin1();
    const QByteArray infoGeneration = info.captured(2).toLatin1();

    // The old information dictionary, to keep its title, creator, producer and date.
    const qsizetype objectAt = pdf.lastIndexOf("\n" + infoNumber + " " + infoGeneration + " obj", trailerAt);
    // The search above starts with a newline so that object 12 cannot match inside "112 0 obj".
    // Searching back from the trailer finds the latest definition when the file already had an
    // update.
    if (objectAt < 0)
        return pdf;
    const qsizetype open = pdf.indexOf("<<", objectAt);
    const qsizetype end = pdf.indexOf("endobj", objectAt);
    // The last ">>" before endobj closes the dictionary itself, so a nested dictionary inside it
    // stays within entries.
    const qsizetype close = pdf.lastIndexOf(">>", end);
    if (open < 0 || end < 0 || close < open)
        return pdf;
    QByteArray entries = pdf.mid(open + 2, close - open - 2);

    QByteArray update = pdf;
    if (!update.endsWith('\n'))
        update += '\n';
    // The offset is taken after the newline is ensured, so it points at the object number, as a
    // cross-reference entry must.
    const qsizetype objectOffset = update.size();
    update += infoNumber + " " + infoGeneration + " obj\n<<" + entries;
    update += "\n/Author " + PdfText(metadata.author);
    update += "\n/Subject " + PdfText(metadata.subject);
    update += "\n/Keywords " + PdfText(metadata.subject);
    update += "\n>>\nendobj\n";
    const qsizetype xrefOffset = update.size();
    // A subsection of one entry for just this object number; readers find every other object
    // through /Prev.
    update += "xref\n" + infoNumber + " 1\n";
    // Each entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
    // space, "n" and a two-byte line end. Example: an object at offset 48213 with generation 0
    // gives "0000048213 00000 n\r\n".
    update += QByteArray::number(objectOffset).rightJustified(10, '0') + " " +
              infoGeneration.rightJustified(5, '0') + " n\r\n";
    update += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Root " + root.captured(1).toLatin1() +
              "\n/Info " + infoNumber + " " + infoGeneration + " R\n/Prev " + QByteArray::number(previous);
    // The file identifier is carried over so the updated file keeps the same /ID.
    if (const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(trailerText);
        id.hasMatch())
        update += "\n/ID " + id.captured(1).toLatin1();
    // startxref names the new section, where readers begin the chain of sections.
    update += "\n>>\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return update;
}

QByteArray PdfBytes(const ReportDocument& document, const PdfMetadata& metadata)
{
    // The inner scope destroys the writer and the buffer before the bytes are patched.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(metadata.title);
        writer.setCreator(metadata.creator);
        writer.setDocumentXmpMetadata(XmpMetadata(metadata));
        // 1200 device pixels per inch: layout, fonts and lines are all measured in these units.
        writer.setResolution(1200);
        writer.setPageLayout(ReportPageLayout());
        // An empty result is the failure signal that WritePdf checks.
        if (!document.Paint(writer))
            return {};
    }
    return AddDocumentInformation(bytes, metadata);
}

bool WritePdf(const ReportDocument& document, const PdfMetadata& metadata, const QString& path, QString& error)
{
    const QByteArray bytes = PdfBytes(document, metadata);
    if (bytes.isEmpty()) {
        error = QCoreApplication::translate("Printout", "The printout could not be drawn.");
        return false;
    }
    KeptSaveFile file(path);
    // A failed open, a short write or a failed Commit each report the file's own error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.Commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace kov::print
