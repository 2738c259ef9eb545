// Allocations less frees made through operator new and delete on the
// calling thread: the difference over a piece of work is what it left
// allocated. The test executable's operator new.
#pragma once

long long AllocationBalance();
