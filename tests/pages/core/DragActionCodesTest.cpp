/*
 * Checks that a drag code, read together with the kind of item dragged, gives the right command,
 * the menu marker or 0 for nothing. The same code means different things for images, links and
 * text, so each kind has its own lookup function. A second test covers the titles made for
 * favorites.
 */
#include "pages/core/DragActionCodes.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <string>

TEST(DragActionCodesTest, CodesPickCommandsMenusOrNothing)
{
    struct {
        int kind;
        // Code 9, for example, opens an image, edits a link's address and saves text. Codes
        // outside a kind's range, such as -1 or 99 for text, must give 0.
        int code;
        UINT command;
    } const cases[] = {
        // The defaults: image up 6, left 3, down and right 1.
        {DRAG_KIND_IMAGE, 6, ID_DRAG_EDIT_URL},
        {DRAG_KIND_IMAGE, 3, DRAG_CODE_MENU},
        {DRAG_KIND_IMAGE, 1, 0},
        {DRAG_KIND_IMAGE, 2, 0},
        {DRAG_KIND_IMAGE, 8, ID_DRAG_SHOW_IMAGE},
        {DRAG_KIND_IMAGE, 9, ID_DRAG_OPEN},
        {DRAG_KIND_IMAGE, 10, 0},
        // Link up 9, left 2, down and right 3.
        {DRAG_KIND_LINK, 9, ID_DRAG_EDIT_URL},
        {DRAG_KIND_LINK, 2, DRAG_CODE_MENU},
        {DRAG_KIND_LINK, 3, ID_DRAG_OPEN},
        {DRAG_KIND_LINK, 5, ID_DRAG_OPEN_IN_IE},
        {DRAG_KIND_LINK, 14, ID_DRAG_OPEN_OTHER_SIDE},
        {DRAG_KIND_LINK, 16, ID_DRAG_EDIT_IMAGE_URL},
        {DRAG_KIND_LINK, 17, 0},
        // Text up 7, down 9, left 2, right 3.
        {DRAG_KIND_TEXT, 7, ID_DRAG_HIGHLIGHT},
        {DRAG_KIND_TEXT, 9, ID_DRAG_SAVE_TEXT},
        {DRAG_KIND_TEXT, 2, DRAG_CODE_MENU},
        {DRAG_KIND_TEXT, 3, ID_DRAG_OPEN},
        {DRAG_KIND_TEXT, 13, ID_DRAG_OPEN_SELECTED_LINKS},
        {DRAG_KIND_TEXT, 16, ID_DRAG_OPEN_OTHER_SIDE},
        {DRAG_KIND_TEXT, 0, 0},
        {DRAG_KIND_TEXT, -1, 0},
        {DRAG_KIND_TEXT, 99, 0},
    };
    for (const auto& c : cases) {
        // A kind that is neither image nor link falls to the text lookup.
        UINT n = c.kind == DRAG_KIND_IMAGE ? DragImageCommand(c.code)
                 : c.kind == DRAG_KIND_LINK ? DragLinkCommand(c.code)
                                            : DragTextCommand(c.code);
        EXPECT_EQ(n, c.command) << "kind " << c.kind << " code " << c.code;
    }
}

TEST(DragActionCodesTest, FavoriteTitlesHoldNoFileNameCharacters)
{
    // An empty title is replaced by the address.
    EXPECT_EQ(std::string(DragFavoriteTitle("", "http://a.example/b?c")), "http___a.example_b_c");
    // Characters are replaced one for one: the quote, bar, CR and LF after "c" give four
    // underscores.
    EXPECT_EQ(std::string(DragFavoriteTitle("A <b> \"c\"|\r\n", "http://x/")), "A _b_ _c____");
}
