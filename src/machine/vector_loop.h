// Loops the compiler builds twice, for AVX2 where the processor has it and
// for any x86-64, the processor choosing at the start: the scaler's rows and
// the synthesiser's blocks of samples. Not under the thread sanitizer: the
// choice is made while the program is loaded, before the sanitizer's runtime
// is there for the instrumented code that makes it.
#pragma once

#if defined(__x86_64__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones) && !defined(__clang__)
#define SPIN_VECTOR_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef SPIN_VECTOR_LOOP
#define SPIN_VECTOR_LOOP
#endif
