interface Props {
  /** The value received, reported as aria-valuenow. */
  value: number;
  /** The width shown, in percent (already clamped by the caller's rule). */
  shown?: number;
  label?: string;
  className?: string;
}

export function ProgressBar({ value, shown = value, label, className }: Props) {
  const width = Math.min(100, Math.max(0, shown));
  return (
    <div
      className={`progress-track${className ? ` ${className}` : ''}`}
      role="progressbar"
      aria-valuenow={value}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-label={label}
    >
      <div className="progress-fill" style={{ width: `${width}%` }} />
    </div>
  );
}
