#include "print/PageFlow.h"

#include <numeric>

namespace kov::print {

double BlockHeight(const std::vector<double>& bands)
{
    return std::accumulate(bands.begin(), bands.end(), 0.0);
}

std::vector<PagePlan> FlowBlocks(const std::vector<std::vector<double>>& bandHeights, double bodyHeight,
                                 double blockGap, double continuationHeight)
{
    std::vector<PagePlan> pages;
    double used = 0.0;  // height taken on the current page
    auto newPage = [&] {
        pages.emplace_back();
        used = 0.0;
    };
    // Rounding in the measured heights must not push a block that exactly fits onto the next page.
    constexpr double kSlack = 1e-6;

    for (int block = 0; block < static_cast<int>(bandHeights.size()); ++block) {
        const std::vector<double>& bands = bandHeights[static_cast<std::size_t>(block)];
        if (bands.empty())
            continue;
        const double height = BlockHeight(bands);
        if (pages.empty())
            newPage();
        const bool pageEmpty = pages.back().bands.empty();
        double top = pageEmpty ? 0.0 : used + blockGap;

        if (top + height > bodyHeight + kSlack) {
            if (height <= bodyHeight + kSlack) {
                // Fits on a page of its own: it starts the next page.
                if (!pageEmpty)
                    newPage();
                top = 0.0;
            } else if (!pageEmpty && top + bands.front() > bodyHeight + kSlack) {
                // Taller than a page and not even its first band fits here.
                newPage();
                top = 0.0;
            }
        }

        // Place the bands; only an oversized block ever reaches a page break here.
        for (int band = 0; band < static_cast<int>(bands.size()); ++band) {
            const double bandHeight = bands[static_cast<std::size_t>(band)];
            if (top + bandHeight > bodyHeight + kSlack && !pages.back().bands.empty() && top > 0.0) {
                newPage();
                top = band > 0 ? continuationHeight : 0.0;
                if (band > 0)
                    pages.back().continuedBlock = block;
            }
            pages.back().bands.push_back({block, band, top});
            top += bandHeight;
            used = top;
        }
    }
    return pages;
}

}  // namespace kov::print
