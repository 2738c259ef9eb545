/*
 * Tests the array, list and map collections with string, number, record and pointer elements. Much
 * of it is table-driven: a case fills a fresh collection, edits or queries it, and the result is
 * read back into standard containers for comparison. The helpers that read back lists and maps
 * also check links, counts and repeated visits, so those checks run wherever they are used. Misuse
 * goes through one macro that follows the build type, and pointer elements are objects that count
 * their own destruction.
 */
#include "base/Collections.h"

#include "base/CException.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Misuse asserts in a debug build and throws in a release build.
#ifdef NDEBUG
#define EXPECT_MISUSE(statement) EXPECT_THROW(statement, CException)
#else
// EXPECT_DEATH runs the statement in a child process, so the collection in the parent is not
// touched by it. EXPECT_THROW runs it in place, so only in a release build do the content checks
// after a misuse show that the failed call changed nothing. The empty pattern accepts whatever
// message the assert prints.
#define EXPECT_MISUSE(statement) EXPECT_DEATH(statement, "")
#endif

namespace {

typedef std::vector<std::string> Strings;

// Clears first, so the result is exactly the given items whatever the array held before.
void Fill(CStringArray& arr, const Strings& items)
{
    arr.RemoveAll();
    for (const std::string& s : items)
        arr.Add(s.c_str());
}

Strings Items(const CStringArray& arr)
{
    Strings out;
    for (INT_PTR i = 0; i < arr.GetSize(); i++)
        out.push_back(arr[i].GetString());
    return out;
}

void Fill(CStringList& list, const Strings& items)
{
    list.RemoveAll();
    for (const std::string& s : items)
        list.AddTail(s.c_str());
}

// The list read forwards, checked against the list read backwards and its
// count, so a broken back link or count shows up in every test.
Strings Items(const CStringList& list)
{
    // GetNext and GetPrev return the current element and move pos on, ending at NULL. Backward
    // items are inserted at the front, so both vectors end up in head-to-tail order and can be
    // compared directly.
    Strings forward, backward;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        forward.push_back(list.GetNext(pos).GetString());
    for (POSITION pos = list.GetTailPosition(); pos;)
        backward.insert(backward.begin(), list.GetPrev(pos).GetString());
    EXPECT_EQ(forward, backward) << "forward and backward links disagree";
    EXPECT_EQ((INT_PTR)forward.size(), list.GetCount());
    return forward;
}

// Counts its destructions: the pointer collections must never delete it.
struct Item {
    explicit Item(int n) : value(n) {}
    ~Item() { destroyed++; }
    int value;
    // Shared by all Items and carried from test to test, so a test that checks it sets it to zero
    // first.
    static int destroyed;
};
int Item::destroyed = 0;

// ---------------------------------------------------------------------------
// Arrays

TEST(CStringArray, EditsGiveTheExpectedContents)
{
    // Each case edits an array that holds only its initial items. Cases that pass a[0] or a[1] as
    // the new value refer to an element inside the array being changed, so the value must survive
    // the shifting or growing: inserting a[1] three times at the front of a, b must give b, b, b,
    // a, b.
    struct Case {
        const char* name;
        Strings initial;
        std::function<void(CStringArray&)> edit;
        Strings expected;
    } cases[] = {
        {"SetSize grows with empties", {"a", "b"}, [](CStringArray& a) { a.SetSize(4); }, {"a", "b", "", ""}},
        {"SetSize shrinks", {"a", "b", "c"}, [](CStringArray& a) { a.SetSize(1); }, {"a"}},
        {"SetSize to zero", {"a"}, [](CStringArray& a) { a.SetSize(0, 16); }, {}},
        {"shrunk slots come back empty",
         {"a", "b", "c"},
         [](CStringArray& a) {
             // Dropping to one element and growing back to three must not reveal the old "b" and
             // "c".
             a.SetSize(1);
             a.SetSize(3);
         },
         {"a", "", ""}},
        {"FreeExtra keeps the elements",
         {"a", "b", "c"},
         [](CStringArray& a) {
             // Shrinking from three to two first can leave spare room for FreeExtra to give up.
             a.SetSize(2);
             a.FreeExtra();
         },
         {"a", "b"}},
        {"SetAtGrow inside", {"a", "b"}, [](CStringArray& a) { a.SetAtGrow(0, "x"); }, {"x", "b"}},
        {"SetAtGrow past the end", {"a"}, [](CStringArray& a) { a.SetAtGrow(3, "d"); }, {"a", "", "", "d"}},
        {"SetAtGrow with an own element", {"a"}, [](CStringArray& a) { a.SetAtGrow(5, a[0]); },
         {"a", "", "", "", "", "a"}},
        {"SetAt", {"a", "b"}, [](CStringArray& a) { a.SetAt(1, "y"); }, {"a", "y"}},
        {"ElementAt writes through", {"a", "b"}, [](CStringArray& a) { a.ElementAt(0) += "!"; }, {"a!", "b"}},
        {"InsertAt in the middle, twice", {"a", "b"}, [](CStringArray& a) { a.InsertAt(1, "x", 2); },
         {"a", "x", "x", "b"}},
        {"InsertAt at the front", {"a"}, [](CStringArray& a) { a.InsertAt(0, "x"); }, {"x", "a"}},
        {"InsertAt at the end", {"a"}, [](CStringArray& a) { a.InsertAt(1, "x"); }, {"a", "x"}},
        {"InsertAt past the end grows", {"a"}, [](CStringArray& a) { a.InsertAt(3, "x"); }, {"a", "", "", "x"}},
        {"InsertAt with an own element", {"a", "b"}, [](CStringArray& a) { a.InsertAt(0, a[1], 3); },
         {"b", "b", "b", "a", "b"}},
        {"Add with an own element while growing",
         {"a"},
         [](CStringArray& a) {
             // Forty additions to one element make 41. Storage has to grow on the way, and an
             // argument that refers to the old storage must still be read correctly.
             for (int i = 0; i < 40; i++)
                 a.Add(a[0]);
         },
         Strings(41, "a")},
        {"RemoveAt a range", {"a", "b", "c", "d"}, [](CStringArray& a) { a.RemoveAt(1, 2); }, {"a", "d"}},
        {"RemoveAt the last", {"a", "b"}, [](CStringArray& a) { a.RemoveAt(1); }, {"a"}},
        {"RemoveAt nothing", {"a", "b"}, [](CStringArray& a) { a.RemoveAt(2, 0); }, {"a", "b"}},
        {"RemoveAll", {"a", "b"}, [](CStringArray& a) { a.RemoveAll(); }, {}},
        {"Append itself", {"a", "b"}, [](CStringArray& a) { EXPECT_EQ(a.Append(a), 2); }, {"a", "b", "a", "b"}},
        {"Copy itself", {"a", "b"}, [](CStringArray& a) { a.Copy(a); }, {"a", "b"}},
    };
    for (const Case& c : cases) {
        CStringArray arr;
        Fill(arr, c.initial);
        c.edit(arr);
        EXPECT_EQ(Items(arr), c.expected) << c.name;
        // Also holds for the cases that end empty, where the upper bound is -1 and the size 0.
        EXPECT_EQ(arr.GetUpperBound(), arr.GetSize() - 1) << c.name;
        EXPECT_EQ(arr.GetCount(), arr.GetSize()) << c.name;
    }
}

TEST(CStringArray, AddReturnsTheIndexAndCopyAppendCopyDeeply)
{
    CStringArray src;
    EXPECT_TRUE(src.IsEmpty());
    EXPECT_EQ(src.GetUpperBound(), -1);
    EXPECT_EQ(src.Add("one"), 0);
    EXPECT_EQ(src.Add(CString("two")), 1);

    CStringArray dst;
    // The target starts with three items and the source has two, so Copy must drop the surplus as
    // well as overwrite.
    Fill(dst, {"old", "older", "oldest"});
    dst.Copy(src);
    EXPECT_EQ(Items(dst), Strings({"one", "two"}));
    // Append returns the index of the first appended element, which is the size before the call,
    // here 2.
    EXPECT_EQ(dst.Append(src), 2);
    EXPECT_EQ(Items(dst), Strings({"one", "two", "one", "two"}));

    dst[0] = "changed";
    EXPECT_EQ(Items(src), Strings({"one", "two"})) << "the copy shares nothing with its source";
}

TEST(CStringArray, OutOfRangeIsCaughtAndNeverGrows)
{
    // Every case runs on two elements, so the valid indexes are 0 and 1, and index 2 is the first
    // bad one. RemoveAt(1, 2) starts inside but would need elements 1 and 2. The cast to const
    // selects the const overload of operator[], which needs its own range check.
    struct Case {
        const char* name;
        std::function<void(CStringArray&)> misuse;
    } cases[] = {
        {"GetAt past the end", [](CStringArray& a) { a.GetAt(2); }},
        {"GetAt negative", [](CStringArray& a) { a.GetAt(-1); }},
        {"operator[] past the end", [](CStringArray& a) { a[2] = "x"; }},
        {"const operator[] past the end", [](CStringArray& a) { (void)static_cast<const CStringArray&>(a)[2]; }},
        {"ElementAt past the end", [](CStringArray& a) { a.ElementAt(5); }},
        {"SetAt past the end", [](CStringArray& a) { a.SetAt(2, "x"); }},
        {"RemoveAt past the end", [](CStringArray& a) { a.RemoveAt(2); }},
        {"RemoveAt a range over the end", [](CStringArray& a) { a.RemoveAt(1, 2); }},
        {"RemoveAt negative", [](CStringArray& a) { a.RemoveAt(-1); }},
        {"InsertAt negative", [](CStringArray& a) { a.InsertAt(-1, "x"); }},
        {"SetSize negative", [](CStringArray& a) { a.SetSize(-1); }},
        {"SetAtGrow negative", [](CStringArray& a) { a.SetAtGrow(-1, "x"); }},
    };
    for (const Case& c : cases) {
        CStringArray arr;
        Fill(arr, {"a", "b"});
        EXPECT_MISUSE(c.misuse(arr)) << c.name;
        EXPECT_EQ(Items(arr), Strings({"a", "b"})) << c.name;
    }
}

TEST(CArray, NumbersAndPointersRegrowAsZero)
{
    // Growing again after a shrink must not bring back the old values.
    CDWordArray dwords;
    // Non-zero values are stored first, so a slot that regrows without being cleared would show 8
    // or 9 instead of 0.
    for (DWORD d : {7u, 8u, 9u})
        dwords.Add(d);
    dwords.SetSize(1);
    dwords.SetSize(3);
    EXPECT_EQ(dwords[0], 7u);
    EXPECT_EQ(dwords[1], 0u);
    EXPECT_EQ(dwords[2], 0u);
    // The size goes from 3 to 6: index 5 takes the value 4, and the skipped slots 3 and 4 must be
    // zero.
    dwords.SetAtGrow(5, 4);
    EXPECT_EQ(dwords[4], 0u);
    EXPECT_EQ(dwords[5], 4u);

    CArray<double, double> doubles;
    doubles.Add(1.5);
    doubles.Add(2.5);
    // Removing 2.5 leaves one element, and inserting at index 3 then extends the array to four.
    // Slot 1, where 2.5 used to be, and slot 2 lie in the gap and must read 0.0.
    doubles.RemoveAt(1);
    doubles.InsertAt(3, 9.0);
    ASSERT_EQ(doubles.GetSize(), 4);
    EXPECT_EQ(doubles[0], 1.5);
    EXPECT_EQ(doubles[1], 0.0);
    EXPECT_EQ(doubles[2], 0.0);
    EXPECT_EQ(doubles[3], 9.0);

    int n = 0;
    CPtrArray ptrs;
    ptrs.Add(&n);
    ptrs.Add(&n);
    // The same shrink and regrow as for the numbers, here with null as the expected filler.
    ptrs.SetSize(1);
    ptrs.SetSize(2);
    EXPECT_EQ(ptrs[0], &n);
    EXPECT_EQ(ptrs[1], nullptr);
}

TEST(CTypedPtrArray, HoldsTypedPointersAndNeverDeletesThem)
{
    Item::destroyed = 0;
    Item a(1), b(2), c(3), d(4);
    {
        // The inner scope destroys the array before the destruction count is read, while the Items
        // themselves are still alive.
        CTypedPtrArray<CPtrArray, Item*> arr;
        EXPECT_EQ(arr.Add(&a), 0);
        EXPECT_EQ(arr.Add(&c), 1);
        arr.InsertAt(1, &b);
        Item* pFirst = arr.GetAt(0);
        EXPECT_EQ(pFirst->value, 1);
        EXPECT_EQ(arr[1]->value, 2);
        // ElementAt gives a reference to the typed pointer, so assigning to it replaces the stored
        // &c with &d and leaves both Items as they were.
        arr.ElementAt(2) = &d;
        EXPECT_EQ(arr.GetAt(2), &d);
        arr.SetAt(0, &c);
        EXPECT_EQ(arr[0]->value, 3);
        EXPECT_EQ(arr.GetUpperBound(), 2);

        // The array holds &c, &b, &d at this point, so removing two from the front leaves only &d.
        arr.RemoveAt(0, 2);
        ASSERT_EQ(arr.GetSize(), 1);
        EXPECT_EQ(arr[0], &d);
        arr.SetSize(3);
        EXPECT_EQ(arr[2], nullptr);
        arr.RemoveAll();
        // Leaves an element in place, so the array's destructor runs on a non-empty array.
        arr.Add(&a);
    }
    EXPECT_EQ(Item::destroyed, 0) << "the caller owns the elements";
    // 1 + 2 + 3 + 4 gives 10 only if the Items kept their values.
    EXPECT_EQ(a.value + b.value + c.value + d.value, 10);
}

// ---------------------------------------------------------------------------
// Lists

TEST(CStringList, BothEndsAddAndRemove)
{
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);

    // Added in the order b, a, c but read as a, b, c, because "a" goes in at the head. The
    // positions are kept to check that each one still names its own element after later additions.
    POSITION posB = list.AddTail("b");
    POSITION posA = list.AddHead("a");
    POSITION posC = list.AddTail("c");
    EXPECT_EQ(Items(list), Strings({"a", "b", "c"}));
    EXPECT_EQ(list.GetHeadPosition(), posA);
    EXPECT_EQ(list.GetTailPosition(), posC);
    EXPECT_EQ(list.GetAt(posB), "b");
    EXPECT_EQ(list.GetHead(), "a");
    EXPECT_EQ(list.GetTail(), "c");
    // GetHead returns a reference, so this changes the stored string, and RemoveHead below must
    // hand back "A".
    list.GetHead() = "A";

    EXPECT_EQ(list.RemoveHead(), "A");
    EXPECT_EQ(list.RemoveTail(), "c");
    EXPECT_EQ(Items(list), Strings({"b"}));
    // With a single element left, head and tail are the same position. Removing it must clear both
    // ends.
    EXPECT_EQ(list.GetHeadPosition(), list.GetTailPosition());
    EXPECT_EQ(list.RemoveTail(), "b");
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);

    list.AddTail("again");
    EXPECT_EQ(Items(list), Strings({"again"})) << "usable after being emptied";
}

TEST(CStringList, RemovingWhileIteratingKeepsTheRest)
{
    // Covers matches at the head, at the tail, next to each other, as the whole list and not at
    // all, since each relinks different neighbours.
    struct Case {
        Strings initial;
        Strings expected;  // initial without the "x" entries
    } cases[] = {
        {{"x", "a", "x", "x", "b", "x"}, {"a", "b"}},
        {{"x", "x", "x"}, {}},
        {{"x"}, {}},
        {{"a", "b"}, {"a", "b"}},
        {{"a", "x", "b"}, {"a", "b"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        CStringList list(4);
        Fill(list, c.initial);
        POSITION pos = list.GetHeadPosition();
        while (pos) {
            // GetNext moves pos to the following element before the current one is removed, so
            // pos2 has to remember where the current one was. Removing first would leave pos on an
            // element that is gone, with no way on to the next.
            POSITION pos2 = pos;
            if (list.GetNext(pos) == "x")
                list.RemoveAt(pos2);
        }
        EXPECT_EQ(Items(list), c.expected);
    }
}

TEST(CStringList, RemoveAtLeavesOtherPositionsValid)
{
    CStringList list;
    POSITION posA = list.AddTail("a");
    POSITION posB = list.AddTail("b");
    POSITION posC = list.AddTail("c");
    POSITION posD = list.AddTail("d");
    // Takes out one inner element and the tail, so a and c become neighbours and c becomes the
    // tail.
    list.RemoveAt(posB);
    list.RemoveAt(posD);
    EXPECT_EQ(list.GetAt(posA), "a");
    EXPECT_EQ(list.GetAt(posC), "c");
    list.SetAt(posC, "C");
    // Since d is gone, inserting after c makes "e" the new tail. With "z" placed before a, the
    // list reads z, a, C, e.
    POSITION posE = list.InsertAfter(posC, "e");
    list.InsertBefore(posA, "z");
    EXPECT_EQ(Items(list), Strings({"z", "a", "C", "e"}));
    EXPECT_EQ(list.GetTailPosition(), posE);

    POSITION pos = posA;
    // GetNext returns "a" and steps straight to c, which shows that the link past the removed b
    // was repaired. GetPrev from a then steps to the newly inserted head.
    EXPECT_EQ(list.GetNext(pos), "a");
    EXPECT_EQ(pos, posC);
    pos = posA;
    EXPECT_EQ(list.GetPrev(pos), "a");
    EXPECT_EQ(pos, list.GetHeadPosition());
}

TEST(CStringList, InsertBeforeAndAfter)
{
    struct Case {
        const char* name;
        Strings initial;
        // An index is used because positions exist only once the list for the case has been
        // filled. The loop turns it into a position with FindIndex.
        int at;  // index of the position, -1 for NULL
        bool before;
        Strings expected;
    } cases[] = {
        {"before NULL is the head", {"a", "b"}, -1, true, {"n", "a", "b"}},
        {"after NULL is the tail", {"a", "b"}, -1, false, {"a", "b", "n"}},
        {"before NULL in an empty list", {}, -1, true, {"n"}},
        {"after NULL in an empty list", {}, -1, false, {"n"}},
        {"before the head", {"a", "b"}, 0, true, {"n", "a", "b"}},
        {"after the head", {"a", "b"}, 0, false, {"a", "n", "b"}},
        {"before the tail", {"a", "b"}, 1, true, {"a", "n", "b"}},
        {"after the tail", {"a", "b"}, 1, false, {"a", "b", "n"}},
    };
    for (const Case& c : cases) {
        CStringList list;
        Fill(list, c.initial);
        POSITION at = c.at < 0 ? NULL : list.FindIndex(c.at);
        POSITION inserted = c.before ? list.InsertBefore(at, "n") : list.InsertAfter(at, "n");
        EXPECT_EQ(Items(list), c.expected) << c.name;
        // The returned position must name the new element, not the neighbour it was inserted next
        // to.
        EXPECT_EQ(list.GetAt(inserted), "n") << c.name;
    }
}

TEST(CStringList, FindIsExactAndCaseSensitive)
{
    CStringList list;
    Fill(list, {"abc", "ABC", "abc ", "ab", "abc"});
    struct Case {
        const char* value;
        // The search begins behind this element and never returns it: for "abc", starting after 0
        // gives 4, and starting after 4 finds nothing. NULL searches from the head.
        int startAfter;  // index, -1 for NULL
        int expected;    // index, -1 for not found
    } cases[] = {
        {"abc", -1, 0}, {"abc", 0, 4}, {"abc", 1, 4}, {"abc", 4, -1}, {"ABC", -1, 1}, {"ABC", 1, -1},
        {"abc ", -1, 2}, {"ab", -1, 3},  {"Ab", -1, -1}, {"a", -1, -1}, {"", -1, -1},
    };
    for (const Case& c : cases) {
        POSITION startAfter = c.startAfter < 0 ? NULL : list.FindIndex(c.startAfter);
        POSITION expected = c.expected < 0 ? NULL : list.FindIndex(c.expected);
        // Positions are compared rather than strings, since "abc" is in the list twice and equal
        // text would not tell the two apart.
        EXPECT_EQ(list.Find(c.value, startAfter), expected) << '"' << c.value << "\" after " << c.startAfter;
    }
    CString key("ab");
    EXPECT_EQ(list.Find(key), list.FindIndex(3)) << "a CString argument";
}

TEST(CStringList, FindIndexCountsFromTheHead)
{
    CStringList list;
    Fill(list, {"a", "b", "c"});
    struct Case {
        int index;
        const char* expected;  // NULL: no position
    } cases[] = {{0, "a"}, {1, "b"}, {2, "c"}, {3, NULL}, {-1, NULL}, {1000, NULL}};
    for (const Case& c : cases) {
        POSITION pos = list.FindIndex(c.index);
        if (c.expected) {
            // A missing position turns into "(null)", so the check fails with a readable message
            // instead of calling GetAt on NULL. The std::string on the right makes this a
            // comparison of text, not of pointers.
            EXPECT_EQ(pos ? list.GetAt(pos).GetString() : "(null)", std::string(c.expected)) << c.index;
        } else {
            EXPECT_EQ(pos, nullptr) << c.index;
        }
    }
    CStringList empty;
    EXPECT_EQ(empty.FindIndex(0), nullptr);
}

TEST(CStringList, MisuseIsCaught)
{
    // Each case runs on an empty list, where there is no head or tail to return and NULL is the
    // only position to be had.
    struct Case {
        const char* name;
        std::function<void(CStringList&)> misuse;
    } cases[] = {
        {"GetHead", [](CStringList& l) { l.GetHead(); }},
        {"GetTail", [](CStringList& l) { l.GetTail(); }},
        {"RemoveHead", [](CStringList& l) { l.RemoveHead(); }},
        {"RemoveTail", [](CStringList& l) { l.RemoveTail(); }},
        {"GetNext at NULL", [](CStringList& l) {
             // GetNext changes the position it is given, so it needs a variable rather than a
             // literal NULL.
             POSITION pos = NULL;
             l.GetNext(pos);
         }},
        {"GetPrev at NULL", [](CStringList& l) {
             POSITION pos = NULL;
             l.GetPrev(pos);
         }},
        {"GetAt NULL", [](CStringList& l) { l.GetAt(NULL); }},
        {"SetAt NULL", [](CStringList& l) { l.SetAt(NULL, "x"); }},
        {"RemoveAt NULL", [](CStringList& l) { l.RemoveAt(NULL); }},
    };
    for (const Case& c : cases) {
        CStringList list;
        EXPECT_MISUSE(c.misuse(list)) << c.name;
        EXPECT_TRUE(list.IsEmpty()) << c.name;
    }
}

TEST(CList, ValueListsOfNumbersAndRecords)
{
    CList<double, double> doubles;
    doubles.AddTail(1.5);
    doubles.AddTail(2.5);
    doubles.AddHead(0.5);
    EXPECT_EQ(doubles.Find(2.5), doubles.GetTailPosition());
    EXPECT_EQ(doubles.Find(3.0), nullptr);
    EXPECT_EQ(doubles.RemoveHead(), 0.5);
    EXPECT_EQ(doubles.GetCount(), 2);

    CList<DWORD, DWORD> dwords;
    POSITION pos7 = dwords.AddTail(7);
    dwords.AddTail(8);
    dwords.AddTail(7);
    // The search starts behind the first 7 and passes 8, so it must find the second 7 at the tail.
    EXPECT_EQ(dwords.Find(7, pos7), dwords.GetTailPosition());

    // Record has no operator==, so this list is used without Find. The second template argument
    // makes the list take records by const reference.
    struct Record {
        CString name;
        int n;
    };
    CList<Record, const Record&> records;
    records.AddTail(Record{"first", 1});
    records.AddTail(Record{"second", 2});
    POSITION pos = records.GetHeadPosition();
    // GetNext returns a reference to the first record, so the assignment reaches the list, and pos
    // has already moved on to "second".
    records.GetNext(pos).n = 10;
    EXPECT_EQ(records.GetHead().n, 10);
    EXPECT_EQ(records.GetAt(pos).name, "second");
    EXPECT_EQ(records.RemoveTail().name, "second");
}

TEST(CTypedPtrList, HoldsTypedPointersAndNeverDeletesThem)
{
    Item::destroyed = 0;
    Item a(1), b(2), c(3);
    {
        CTypedPtrList<CPtrList, Item*> list;
        list.AddTail(&a);
        list.AddTail(&b);
        list.AddTail(&c);
        int sum = 0;
        // The typed list returns Item* directly, so the loop needs no cast. The values 1, 2 and 3
        // add up to 6.
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            Item* pItem = list.GetNext(pos);
            sum += pItem->value;
        }
        EXPECT_EQ(sum, 6);
        POSITION posB = list.Find(&b);
        ASSERT_NE(posB, nullptr);
        EXPECT_EQ(list.GetAt(posB)->value, 2);
        list.RemoveAt(posB);
        // With b removed, a is the head and c the only other element. Putting a back leaves two
        // pointers in the list when it is destroyed at the end of the scope.
        EXPECT_EQ(list.RemoveHead(), &a);
        EXPECT_EQ(list.GetTail(), &c);
        list.AddHead(&a);
    }
    EXPECT_EQ(Item::destroyed, 0) << "the caller owns the elements";

    // The untyped base list also takes an Item*, which converts to void*, and hands back the same
    // address.
    CPtrList untyped;
    untyped.AddTail(&a);
    EXPECT_EQ(untyped.GetHead(), &a);
}

// ---------------------------------------------------------------------------
// Maps

TEST(CMapStringToString, LookupSetAtAndRemoveKey)
{
    CMapStringToString map;
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);

    // "Key" and "key" differ in case and are separate entries, so three SetAt calls leave two
    // entries.
    map.SetAt("Key", "1");
    map.SetAt("key", "2");
    map.SetAt("Key", "3");
    EXPECT_EQ(map.GetCount(), 2) << "SetAt on an existing key replaces";

    struct Case {
        const char* key;
        const char* expected;  // NULL: absent
    } cases[] = {{"Key", "3"}, {"key", "2"}, {"KEY", NULL}, {"Key ", NULL}, {"", NULL}};
    for (const Case& c : cases) {
        // A failed Lookup must leave the output argument alone, so a missing key is expected to
        // keep this starting text.
        CString value("untouched");
        EXPECT_EQ(map.Lookup(c.key, value), c.expected != NULL) << c.key;
        EXPECT_EQ(value, c.expected ? c.expected : "untouched") << c.key;
    }

    // Reading through operator[] is enough to add the key with an empty value, so the count goes
    // from 2 to 3. Code that only wants to test for a key has to use Lookup.
    EXPECT_EQ(map["new"], "") << "operator[] enters a missing key";
    EXPECT_EQ(map.GetCount(), 3);
    map["new"] = "v";
    CString value;
    EXPECT_TRUE(map.Lookup("new", value));
    EXPECT_EQ(value, "v");

    EXPECT_TRUE(map.RemoveKey("key"));
    // A second removal finds nothing and returns false, and so does a key that differs only in
    // case. Neither may disturb the remaining "Key".
    EXPECT_FALSE(map.RemoveKey("key"));
    EXPECT_FALSE(map.RemoveKey("KEY"));
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_TRUE(map.Lookup("Key", value));

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_FALSE(map.Lookup("Key", value));
    EXPECT_FALSE(map.RemoveKey("Key"));
    map.SetAt("after", "x");
    EXPECT_EQ(map.GetCount(), 1) << "usable after RemoveAll";
}

// Every remaining entry, each exactly once, as the map's iteration gives them.
std::map<std::string, std::string> Visit(const CMapStringToString& map)
{
    std::map<std::string, std::string> seen;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        // GetNextAssoc fills in the key and value and moves pos on, to NULL after the last entry.
        // emplace reports false for a key already seen, which exposes an entry visited twice. The
        // count check after the loop exposes one that was skipped.
        EXPECT_TRUE(seen.emplace(key.GetString(), value.GetString()).second) << "visited twice: " << key.GetString();
    }
    EXPECT_EQ((INT_PTR)seen.size(), map.GetCount());
    return seen;
}

TEST(CMapStringToString, IterationVisitsEveryEntryOnceAfterRemovals)
{
    // One bucket, the default and a large table; 600 entries make the small
    // ones grow on the way.
    for (UINT nHashSize : {0u, 1u, 17u, 1031u}) {
        CMapStringToString map;
        // Zero stands for leaving the table as constructed. The size is set while the map is still
        // empty, before the first SetAt.
        if (nHashSize)
            map.InitHashTable(nHashSize);
        std::map<std::string, std::string> expected;
        for (int i = 0; i < 600; i++) {
            std::string key = "http://host" + std::to_string(i) + "/";
            map.SetAt(key.c_str(), std::to_string(i).c_str());
            // The keys whose number divides by 3 are left out of expected, because the next loop
            // removes them: 200 go and 400 stay.
            if (i % 3 != 0)
                expected[key] = std::to_string(i);
        }
        for (int i = 0; i < 600; i += 3)
            EXPECT_TRUE(map.RemoveKey(("http://host" + std::to_string(i) + "/").c_str()));
        EXPECT_EQ(Visit(map), expected) << "hash size " << nHashSize;
        // Looks up every survivor by key as well, since iteration could reach an entry that
        // hashing no longer finds after growth or removals.
        for (const auto& entry : expected) {
            CString value;
            EXPECT_TRUE(map.Lookup(entry.first.c_str(), value)) << entry.first;
            EXPECT_EQ(value, entry.second.c_str());
        }
    }
}

TEST(CMapStringToString, RemovingOrChangingTheReturnedEntryWhileIterating)
{
    CMapStringToString map;
    // A small starting table for 50 keys, so that entries have to share buckets or the table has
    // to grow while it is being filled.
    map.InitHashTable(7);
    std::map<std::string, std::string> kept;
    for (int i = 0; i < 50; i++) {
        std::string key = "k" + std::to_string(i);
        map.SetAt(key.c_str(), i % 2 ? "odd" : "even");
        if (i % 2 == 0)
            kept[key] = "EVEN";
    }
    int visited = 0;
    POSITION pos = map.GetStartPosition();
    while (pos) {
        CString key, value;
        // pos already refers to the next entry on return, which is why the entry just returned can
        // be removed without breaking the walk.
        map.GetNextAssoc(pos, key, value);
        visited++;
        if (value == "odd") {
            EXPECT_TRUE(map.RemoveKey(key));
        } else {
            map.SetAt(key, "EVEN");  // a present key: the walk goes on undisturbed
        }
    }
    // All 50 entries are visited although 25 of them are removed on the way. The 25 even ones
    // remain with their new value.
    EXPECT_EQ(visited, 50);
    EXPECT_EQ(Visit(map), kept);
}

TEST(CMapStringToString, IteratingAnEmptyMapIsMisuse)
{
    CMapStringToString map;
    // An empty map gives NULL as its start position, so a caller has to test pos before the first
    // GetNextAssoc.
    POSITION pos = map.GetStartPosition();
    CString key, value;
    EXPECT_MISUSE(map.GetNextAssoc(pos, key, value));
}

TEST(CMapPtrToPtr, LookupIterationAndRemoval)
{
    // Supplies 300 distinct addresses to use as keys and values. The ints themselves are never
    // read.
    static int objects[300];
    CMapPtrToPtr map;
    map.InitHashTable(17);
    for (int i = 0; i < 300; i++)
        map.SetAt(&objects[i], &objects[(i + 1) % 300]);
    map.SetAt(&objects[5], nullptr);
    // Null is an ordinary key here, separate from the null value stored just above, and brings the
    // count from 300 to 301.
    map[nullptr] = &objects[0];
    EXPECT_EQ(map.GetCount(), 301);

    // Starts out non-null, so reading null afterwards proves that Lookup wrote the stored value.
    void* value = &objects[1];
    EXPECT_TRUE(map.Lookup(&objects[5], value));
    EXPECT_EQ(value, nullptr) << "SetAt replaced the value";
    EXPECT_TRUE(map.Lookup(nullptr, value));
    EXPECT_EQ(value, &objects[0]);
    // The address of the local variable is a valid pointer that was never entered as a key.
    EXPECT_FALSE(map.Lookup(&value, value));
    EXPECT_EQ(map[&objects[7]], &objects[8]);
    EXPECT_EQ(map.GetCount(), 301) << "operator[] on a present key adds nothing";

    // Removes the 150 even indexes. The 150 odd ones and the null key remain, which makes the 151
    // entries expected below.
    for (int i = 0; i < 300; i += 2)
        EXPECT_TRUE(map.RemoveKey(&objects[i]));
    EXPECT_FALSE(map.RemoveKey(&objects[0]));

    std::map<void*, void*> seen;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        void* key;
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.emplace(key, value).second) << "visited twice";
    }
    // Checked before the lookups because operator[] on a std::map adds a missing key with a null
    // value, so the test of entry 5 alone could not tell an absent key from a stored null.
    EXPECT_EQ(seen.size(), 151u);
    EXPECT_EQ(seen[nullptr], &objects[0]);
    EXPECT_EQ(seen[&objects[5]], nullptr);
    for (int i = 1; i < 300; i += 2) {
        // Entry 5 had its value replaced by null, so it does not point to its successor as the
        // other odd entries do.
        if (i != 5) {
            EXPECT_EQ(seen[&objects[i]], &objects[(i + 1) % 300]) << i;
        }
    }

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

}  // namespace
