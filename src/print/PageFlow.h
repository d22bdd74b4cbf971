#pragma once
// Where the bands of a printout land on its pages. Pure geometry: heights in, positions out, so the
// rules can be checked on tables of numbers and serve the printer, the preview and a PDF alike.
//
// A printout is a list of blocks (the title part, one block per state, ...); a block is a list of
// bands (horizontal strips that are never cut). A block stays together on one page; only a block
// taller than a whole page is split, and then only between its bands.

#include <vector>

namespace kov::print {

struct PlacedBand {
    int block = 0;
    int band = 0;
    double top = 0.0;  // from the top of the page body
};

struct PagePlan {
    std::vector<PlacedBand> bands;
    int continuedBlock = -1;  // the oversized block that goes on at the top of this page, if any
};

// Lays the blocks out, in order, on pages whose body is bodyHeight tall, with blockGap between two
// blocks on the same page (never at the top of a page). Every band lands on exactly one page; a band
// taller than the body gets a page of its own (its builder is expected to prevent that).
// An empty list of blocks gives no pages. A block that goes on from the previous page starts
// continuationHeight down, leaving room for a line that says whose bands follow.
std::vector<PagePlan> FlowBlocks(const std::vector<std::vector<double>>& bandHeights, double bodyHeight,
                                 double blockGap, double continuationHeight = 0.0);

// The height of a block: the sum of its bands.
double BlockHeight(const std::vector<double>& bands);

}  // namespace kov::print
