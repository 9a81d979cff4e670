// Loops the compiler builds twice, for AVX2 where the processor has it and
// for any x86-64, the processor choosing at the start: the scaler's rows and
// the synthesiser's blocks of samples.
#pragma once

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones) && !defined(__clang__)
#define SPIN_VECTOR_LOOP __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef SPIN_VECTOR_LOOP
#define SPIN_VECTOR_LOOP
#endif
