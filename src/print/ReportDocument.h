#pragma once
// A printout as a list of sections (the test printout, the result printout, and any further pages a
// later feature adds), each starting on a new page with a page footer of its own. The document is
// laid out for the device it goes to (printer, preview or PDF) and painted page by page.

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

#include "print/PageFlow.h"
#include "print/ReportLayout.h"

class QPagedPaintDevice;

namespace kov::print {

// The three entries of a page footer: "File Name:" with the report title, the date and time of
// printing, and the page number; each section names its own labels.
struct FooterTexts {
    QString fileLabel;
    QString title;
    QString dateLabel;
    QString pageLabel;
};

// One part of a printout. A new kind of page derives from this and is added with AddSection.
class ReportSection {
public:
    virtual ~ReportSection() = default;
    virtual FooterTexts Footer() const = 0;
    // The blocks of the section for a body of the given width and height; a block taller than the
    // height is split between its bands, so builders keep every band shorter than a page.
    virtual std::vector<Block> Build(const LayoutContext& context, double width, double height) const = 0;
};

// Where every band of every page of a document goes.
struct DocumentLayout {
    struct Page {
        int section = 0;
        int number = 0;  // 1-based, running through the whole document
        PagePlan plan;
    };
    double width = 0.0, height = 0.0, bodyHeight = 0.0;
    std::vector<std::vector<Block>> sections;  // the built blocks of every section
    std::vector<Band> footers;                 // one per page, built with its page number
    std::vector<Page> pages;
};

class ReportDocument {
public:
    explicit ReportDocument(QDateTime printedAt = QDateTime::currentDateTime());
    ~ReportDocument();
    ReportDocument(ReportDocument&&) noexcept;
    ReportDocument& operator=(ReportDocument&&) noexcept;

    void AddSection(std::unique_ptr<ReportSection> section);
    bool IsEmpty() const { return sections_.empty(); }
    int SectionCount() const { return static_cast<int>(sections_.size()); }

    // The layout for a page area of the given size (device pixels) measured with the context.
    DocumentLayout Layout(const LayoutContext& context, double width, double height) const;

    // Paints every page on the device (a QPrinter, the preview's printer or a QPdfWriter) inside
    // its page margins. False when the device cannot be painted on.
    bool Paint(QPagedPaintDevice& device) const;

private:
    Band FooterBand(const LayoutContext& context, const FooterTexts& texts, int page, double width) const;

    QDateTime printedAt_;
    std::vector<std::unique_ptr<ReportSection>> sections_;
};

}  // namespace kov::print
