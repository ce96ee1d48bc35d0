// measure CMD [ARGS...]: runs the command (stdout to /dev/null) and prints
// "SECONDS MAX_RSS_MIB CPUS" of it on stdout. CPUS is the processor time
// of the command and its children (user and system) over the wall-clock
// time: the cores it kept busy, about 1.00 for work that runs on one core
// at a time however many threads share it.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

static double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure CMD [ARGS...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    std::printf("%.4f %.1f %.2f\n", elapsed.count(), static_cast<double>(usage.ru_maxrss) / 1024.0,
                cpuSeconds / elapsed.count());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
