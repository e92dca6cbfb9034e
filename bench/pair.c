/* Paired wall-time ratios: the floor and a candidate run in turn, A B A B, and the ratio
   of each pair is taken; the median of those ratios stays put when the machine's speed
   drifts during the series, where plain medians of each side move apart.
   Usage: pair PAIRS FLOOR CANDIDATE...
   Each command is one string of words split at blanks (no quoting), run with standard
   input and output on /dev/null. Leading words NAME=VALUE are set in the command's
   environment by this program, as a shell would, not by a wrapper such as env: a wrapper
   is a second exec, about the floor's own time again, and shrinks every ratio. For each candidate a line:
     floor_median_us candidate_median_us median_ratio min_ratio max_ratio command */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { kMaxWords = 32 };

typedef struct {
  char* Words[kMaxWords + 1];
  char** Environment;
} Command;

static void Split(char* text, Command* c) {
  int n = 0;
  char* settings[kMaxWords];
  int set = 0;
  for (char* word = strtok(text, " "); word != NULL && n < kMaxWords; word = strtok(NULL, " ")) {
    if (n == 0 && strchr(word, '=') != NULL && set < kMaxWords)
      settings[set++] = word;
    else
      c->Words[n++] = word;
  }
  c->Words[n] = NULL;
  /* The environment: ours less the names set, then the settings. */
  size_t count = 0;
  while (environ[count] != NULL) ++count;
  c->Environment = malloc(sizeof(char*) * (count + (size_t)set + 1));
  size_t e = 0;
  for (size_t i = 0; i < count; ++i) {
    int replaced = 0;
    for (int k = 0; k < set && !replaced; ++k) {
      size_t name = (size_t)(strchr(settings[k], '=') - settings[k]);
      replaced = strncmp(environ[i], settings[k], name + 1) == 0;
    }
    if (!replaced) c->Environment[e++] = environ[i];
  }
  for (int k = 0; k < set; ++k) c->Environment[e++] = settings[k];
  c->Environment[e] = NULL;
}

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static posix_spawn_file_actions_t quiet;

/* Microseconds from the spawn to the end of the child, and the child's processor time in
   `cpu`; exits when the child fails. */
static double Run(const Command* c, double* cpu) {
  double start = Now();
  pid_t child;
  if (posix_spawnp(&child, c->Words[0], &quiet, NULL, c->Words, c->Environment) != 0) {
    perror(c->Words[0]);
    exit(2);
  }
  int status = 0;
  struct rusage usage;
  wait4(child, &status, 0, &usage);
  double end = Now();
  *cpu = usage.ru_utime.tv_sec * 1e6 + usage.ru_utime.tv_usec + usage.ru_stime.tv_sec * 1e6 + usage.ru_stime.tv_usec;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "pair: %s failed (status %d)\n", c->Words[0], status);
    exit(2);
  }
  return end - start;
}

static int Ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, Ascending);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: pair PAIRS FLOOR CANDIDATE...\n");
    return 2;
  }
  int pairs = atoi(argv[1]);
  if (pairs < 1) return 2;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  Command floor_command, candidate;
  char* floor_text = strdup(argv[2]);
  Split(floor_text, &floor_command);
  double* floor_times = malloc(sizeof(double) * (size_t)pairs);
  double* times = malloc(sizeof(double) * (size_t)pairs);
  double* ratios = malloc(sizeof(double) * (size_t)pairs);
  double* cpu_ratios = malloc(sizeof(double) * (size_t)pairs);
  double cpu_floor, cpu_candidate;
  for (int i = 3; i < argc; ++i) {
    char* text = strdup(argv[i]);
    Split(text, &candidate);
    for (int w = 0; w < 10; ++w) { /* warm the caches */
      Run(&floor_command, &cpu_floor);
      Run(&candidate, &cpu_candidate);
    }
    for (int p = 0; p < pairs; ++p) {
      floor_times[p] = Run(&floor_command, &cpu_floor);
      times[p] = Run(&candidate, &cpu_candidate);
      ratios[p] = times[p] / floor_times[p];
      cpu_ratios[p] = cpu_candidate / (cpu_floor > 0 ? cpu_floor : 1);
    }
    double ratio = Median(ratios, pairs);
    double low = ratios[0], high = ratios[pairs - 1];
    printf("%.1f %.1f %.3f %.3f %.3f %.3f %s\n", Median(floor_times, pairs), Median(times, pairs), ratio, low, high,
           Median(cpu_ratios, pairs), argv[i]);
    fflush(stdout);
    free(text);
  }
  return 0;
}
