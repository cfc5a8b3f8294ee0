/* rectang: whether three side lengths form a right triangle, and which of
 * them is its hypotenuse.
 *
 * Usable from C and C++ alike; the functions are exported under their plain,
 * unmangled names. */
#ifndef RECTANG_H
#define RECTANG_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 if a^2 + b^2 = c^2 holds with any one of the three sides as the
 * hypotenuse, else 0. Signs do not matter; (0, 0, 0) gives 0. Exact for every
 * triple of ints: prints nothing, keeps no state. */
int Rectangular(int a, int b, int c);

/* Which side is the hypotenuse: 1 for a, 2 for b, 3 for c, or 0 where
 * Rectangular gives 0. Where two could be, one side being 0 and the other two
 * of equal length, the first of the two. Exact for every triple of ints. */
int Hypotenuse(int a, int b, int c);

#ifdef __cplusplus
}
#endif

#endif
