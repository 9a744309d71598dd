// How long memory left alone takes to be read again: two blocks of 192 MiB, one in 4 KiB pages and one in large
// pages, written once, then read (one load every 64 bytes) after every PERIOD seconds of rest, ROUNDS times. Each
// pass prints its time, the page faults the process took and the machine's steal time over it, so a slow pass with
// neither is a cost below the system (the hypervisor's).
//   cc -O2 -o build/cold-memory benchmarks/cold-memory.c && build/cold-memory 600 3
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static double nowS(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static long stealTicks(void)
{
    long v[8] = { 0 };
    FILE* f = fopen("/proc/stat", "r");
    if (!f || fscanf(f, "cpu %ld %ld %ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7])
            != 8)
        v[7] = -1;
    if (f)
        fclose(f);
    return v[7];
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: cold-memory PERIOD-SECONDS ROUNDS\n");
        return 2;
    }
    const int period = atoi(argv[1]), rounds = atoi(argv[2]);
    const size_t size = (size_t)192 << 20, large = (size_t)2 << 20;
    char* blocks[2];
    for (int i = 0; i < 2; ++i) {
        char* mapped = mmap(NULL, size + large, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return 1;
        blocks[i] = (char*)(((unsigned long)mapped + large - 1) & ~(large - 1));
        madvise(blocks[i], size, i ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        for (size_t k = 0; k < size; k += 64)
            blocks[i][k] = (char)(k >> 6);
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    for (int round = 1; round <= rounds; ++round) {
        sleep((unsigned)period);
        for (int i = 0; i < 2; ++i) {
            struct rusage before, after;
            getrusage(RUSAGE_SELF, &before);
            const long steal = stealTicks();
            const double start = nowS();
            volatile unsigned long sum = 0;
            for (size_t k = 0; k < size; k += 64)
                sum += (unsigned char)blocks[i][k];
            const double ms = (nowS() - start) * 1e3;
            getrusage(RUSAGE_SELF, &after);
            printf("after %d s: %s pages %.1f ms, %ld minor and %ld major faults, %ld ticks stolen\n", period,
                i ? "large" : "4 KiB", ms, after.ru_minflt - before.ru_minflt, after.ru_majflt - before.ru_majflt,
                stealTicks() - steal);
        }
    }
    return 0;
}
