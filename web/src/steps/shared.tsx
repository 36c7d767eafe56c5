// Parts every step panel shares.

export function StepTitle({ title, score }: { title: string; score: string }) {
  return (
    <div class="step-title">
      <h2 tabIndex={-1} data-screen-heading>
        {title}
      </h2>
      <span class="score-pill">{score}</span>
    </div>
  );
}
